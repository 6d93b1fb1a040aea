{"name": "Hidden/PostProcessing/Glitch/ImageBlock", "properties": ["_MainTex", "_Params", "_Params2", "_Params3"]}
