{"name": "Hidden/PostProcessing/Glitch/DigitalStripe", "properties": ["_MainTex", "_Indensity", "_NoiseTex", "_StripColorAdjustColor", "_StripColorAdjustIndensity"]}
