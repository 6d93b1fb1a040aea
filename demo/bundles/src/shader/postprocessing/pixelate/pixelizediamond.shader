{"name": "Hidden/PostProcessing/Pixelate/PixelizeDiamond", "properties": ["_MainTex", "_PixelSize"]}
