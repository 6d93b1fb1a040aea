{"name": "Hidden/PostProcessing/Blur/RadialBlur2", "properties": ["_MainTex", "_Params"]}
