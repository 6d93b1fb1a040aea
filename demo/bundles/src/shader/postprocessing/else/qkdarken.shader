{"name": "Hidden/PostProcessing/Else/QKDarken", "properties": ["_MainTex", "_Params"]}
