{"name": "Hidden/PostProcessing/Glitch/AnalogNoise", "properties": ["_MainTex", "_Params"]}
