{"name": "Hidden/PostProcessing/Glitch/LineBlock", "properties": ["_MainTex", "_Params", "_Params2"]}
