{"name": "Hidden/PostProcessing/Vignette/FastVignette", "properties": ["_MainTex", "_VignetteIndensity", "_VignetteCenter", "_VignetteColor"]}
