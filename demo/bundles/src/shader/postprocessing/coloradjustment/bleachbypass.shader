{"name": "Hidden/PostProcessing/ColorAdjustment/BleachBypass", "properties": ["_MainTex", "_Indensity"]}
