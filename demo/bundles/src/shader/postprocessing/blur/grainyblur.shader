{"name": "Hidden/PostProcessing/Blur/GrainyBlur", "properties": ["_MainTex", "_Params"]}
