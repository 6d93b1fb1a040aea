{"name": "Hidden/PostProcessing/Blur/TiltShiftBlur", "properties": ["_MainTex", "_Params", "_BlurredTex"]}
