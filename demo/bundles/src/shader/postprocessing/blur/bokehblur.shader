{"name": "Hidden/PostProcessing/Blur/BokehBlur", "properties": ["_MainTex", "_GoldenRot", "_Params"]}
