{"name": "Hidden/PostProcessing/ColorAdjustment/Hue", "properties": ["_MainTex", "_HueDegree"]}
