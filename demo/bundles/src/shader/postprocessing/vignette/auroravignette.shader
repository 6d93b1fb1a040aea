{"name": "Hidden/PostProcessing/Vignette/AuroraVignette", "properties": ["_MainTex", "_VignetteArea", "_VignetteSmothness", "_ColorChange", "_ColorFactor", "_TimeX", "_Fading"]}
