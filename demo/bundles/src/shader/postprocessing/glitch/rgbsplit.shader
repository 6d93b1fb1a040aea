{"name": "Hidden/PostProcessing/Glitch/RGBSplit", "properties": ["_MainTex", "_Params", "_Params2"]}
