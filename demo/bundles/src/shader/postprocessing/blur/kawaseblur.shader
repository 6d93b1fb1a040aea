{"name": "Hidden/PostProcessing/Blur/KawaseBlur", "properties": ["_MainTex", "_Offset"]}
