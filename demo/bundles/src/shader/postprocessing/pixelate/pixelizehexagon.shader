{"name": "Hidden/PostProcessing/Pixelate/PixelizeHexagon", "properties": ["_MainTex", "_PixelSize", "_Params"]}
