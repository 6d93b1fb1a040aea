{"name": "Hidden/PostProcessing/Blur/RadialBlur", "properties": ["_MainTex", "_Params"]}
