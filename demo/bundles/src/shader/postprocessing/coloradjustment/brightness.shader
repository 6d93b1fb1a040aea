{"name": "Hidden/PostProcessing/ColorAdjustment/Brightness", "properties": ["_MainTex", "_Brightness"]}
