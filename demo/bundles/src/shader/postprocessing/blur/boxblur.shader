{"name": "Hidden/PostProcessing/Blur/BoxBlur", "properties": ["_MainTex", "_BlurOffset"]}
