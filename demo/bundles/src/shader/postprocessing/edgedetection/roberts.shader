{"name": "Hidden/PostProcessing/EdgeDetection/Roberts", "properties": ["_MainTex", "_Params", "_EdgeColor", "_BackgroundColor"]}
