{"name": "Hidden/PostProcessing/Pixelate/PixelizeLed", "properties": ["_MainTex", "_Params", "_BackgroundColor"]}
