{"name": "Hidden/PostProcessing/Glitch/ScreenShake", "properties": ["_MainTex", "_ScreenShake"]}
