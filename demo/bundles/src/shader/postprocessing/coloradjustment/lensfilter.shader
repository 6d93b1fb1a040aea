{"name": "Hidden/PostProcessing/ColorAdjustment/LensFilter", "properties": ["_MainTex", "_Indensity", "_LensColor"]}
