{"name": "Hidden/PostProcessing/ColorAdjustment/Saturation", "properties": ["_MainTex", "_Saturation"]}
