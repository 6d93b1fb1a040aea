{"name": "Hidden/PostProcessing/Glitch/WaveJitter", "properties": ["_MainTex", "_Params", "_Resolution"]}
