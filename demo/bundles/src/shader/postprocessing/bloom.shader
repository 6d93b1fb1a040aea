{"name": "Hidden/PostProcessing/Bloom", "properties": ["_MainTex", "_Threshold", "_Intensity"]}
