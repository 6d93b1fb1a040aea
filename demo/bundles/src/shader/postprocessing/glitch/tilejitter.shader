{"name": "Hidden/PostProcessing/Glitch/TileJitter", "properties": ["_MainTex", "_Params"]}
