{"name": "Hidden/PostProcessing/Vignette/OldTVVignette", "properties": ["_MainTex", "_VignetteIndensity", "_VignetteCenter", "_VignetteColor"]}
