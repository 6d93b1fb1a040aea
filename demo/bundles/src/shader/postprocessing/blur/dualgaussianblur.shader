{"name": "Hidden/PostProcessing/Blur/DualGaussianBlur", "properties": ["_MainTex", "_BlurOffset"]}
