{"name": "Hidden/PostProcessing/ColorAdjustment/WhiteBalance", "properties": ["_MainTex", "_Temperature", "_Tint"]}
