{"name": "Hidden/PostProcessing/Blur/DualTentBlur", "properties": ["_MainTex", "_BlurOffset"]}
