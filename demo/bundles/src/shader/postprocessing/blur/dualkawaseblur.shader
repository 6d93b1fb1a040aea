{"name": "Hidden/PostProcessing/Blur/DualKawaseBlur", "properties": ["_MainTex", "_BlurOffset"]}
