{"name": "Hidden/PostProcessing/ImageProcessing/Sharpen2", "properties": ["_MainTex", "_Sharpness"]}
