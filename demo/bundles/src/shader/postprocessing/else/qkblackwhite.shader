{"name": "Hidden/PostProcessing/Else/QKBlackWhite", "properties": ["_MainTex", "_AddColor"]}
