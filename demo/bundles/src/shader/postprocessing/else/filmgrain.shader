{"name": "Hidden/PostProcessing/Else/FilmGrain", "properties": ["_MainTex", "_Grain_Texture", "_Grain_Params", "_Grain_TilingParams"]}
