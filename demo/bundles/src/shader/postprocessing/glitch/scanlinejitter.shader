{"name": "Hidden/PostProcessing/Glitch/ScanLineJitter", "properties": ["_MainTex", "_Params"]}
