{"name": "Hidden/PostProcessing/ImageProcessing/Sharpen3", "properties": ["_MainTex", "_CentralFactor", "_SideFactor"]}
