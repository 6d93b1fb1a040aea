{"name": "Hidden/PostProcessing/Blur/IrisBlur", "properties": ["_MainTex", "_Params", "_BlurredTex"]}
