{"name": "Hidden/PostProcessing/ColorAdjustment/Tint", "properties": ["_MainTex", "_Indensity", "_ColorTint"]}
