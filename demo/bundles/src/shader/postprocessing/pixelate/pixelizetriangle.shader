{"name": "Hidden/PostProcessing/Pixelate/PixelizeTriangle", "properties": ["_MainTex", "_Params"]}
