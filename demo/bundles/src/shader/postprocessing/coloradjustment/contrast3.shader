{"name": "Hidden/PostProcessing/ColorAdjustment/Contrast3", "properties": ["_MainTex", "_Contrast"]}
