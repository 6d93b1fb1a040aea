{"name": "Hidden/PostProcessing/ColorAdjustment/Technicolor", "properties": ["_MainTex", "_Exposure", "_ColorBalance", "_Indensity"]}
