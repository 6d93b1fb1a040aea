{"name": "Hidden/PostProcessing/Blur/DualBoxBlur", "properties": ["_MainTex", "_BlurOffset"]}
