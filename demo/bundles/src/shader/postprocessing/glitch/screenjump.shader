{"name": "Hidden/PostProcessing/Glitch/ScreenJump", "properties": ["_MainTex", "_Params"]}
