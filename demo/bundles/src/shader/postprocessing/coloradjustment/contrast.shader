{"name": "Hidden/PostProcessing/ColorAdjustment/Contrast", "properties": ["_MainTex", "_Contrast"]}
