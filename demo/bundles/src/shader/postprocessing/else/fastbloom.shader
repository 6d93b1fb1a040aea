{"name": "Hidden/PostProcessing/Else/FastBloom", "properties": ["_MainTex", "_BlurAmount", "_BloomColor", "_BloomAmount", "_Threshold", "_BlurTex"]}
