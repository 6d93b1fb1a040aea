{"name": "Hidden/PostProcessing/Pixelate/PixelizeLeaf", "properties": ["_MainTex", "_Params"]}
