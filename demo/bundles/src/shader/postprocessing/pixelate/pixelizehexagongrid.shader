{"name": "Hidden/PostProcessing/Pixelate/PixelizeHexagonGrid", "properties": ["_MainTex", "_Params"]}
