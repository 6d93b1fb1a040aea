{"name": "Hidden/PostProcessing/EdgeDetection/RobertsNeon", "properties": ["_MainTex", "_Params", "_BackgroundColor"]}
