{"name": "Hidden/PostProcessing/ImageProcessing/Sharpen1", "properties": ["_MainTex", "_Strength", "_Threshold"]}
