{"name": "Hidden/PostProcessing/EdgeDetection/Sobel", "properties": ["_MainTex", "_Params", "_EdgeColor", "_BackgroundColor"]}
