{"name": "Hidden/PostProcessing/Pixelate/PixelizeQuad", "properties": ["_MainTex", "_PixelSize", "_Params"]}
