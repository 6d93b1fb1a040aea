{"name": "Hidden/PostProcessing/ColorAdjustment/Contrast2", "properties": ["_MainTex", "_Contrast", "_ContrastFactorRGB"]}
