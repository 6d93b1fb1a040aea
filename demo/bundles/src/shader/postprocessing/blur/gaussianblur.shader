{"name": "Hidden/PostProcessing/Blur/GaussianBlur", "properties": ["_MainTex", "_BlurOffset"]}
