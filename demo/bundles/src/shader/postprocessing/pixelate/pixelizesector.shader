{"name": "Hidden/PostProcessing/Pixelate/PixelizeSector", "properties": ["_MainTex", "_Params", "_Params2", "_BackgroundColor"]}
