{"name": "Hidden/PostProcessing/EdgeDetection/Scharr", "properties": ["_MainTex", "_Params", "_EdgeColor", "_BackgroundColor"]}
