{"name": "Hidden/PostProcessing/Blur/DirectionalBlur", "properties": ["_MainTex", "_Params"]}
