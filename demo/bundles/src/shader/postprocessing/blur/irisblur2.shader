{"name": "Hidden/PostProcessing/Blur/IrisBlur2", "properties": ["_MainTex", "_GoldenRot", "_Gradient", "_Params"]}
