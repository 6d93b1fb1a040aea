{"name": "Hidden/PostProcessing/Pixelate/PixelizeCircle", "properties": ["_MainTex", "_Params", "_Params2", "_BackgroundColor"]}
