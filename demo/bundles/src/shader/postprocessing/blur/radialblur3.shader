{"name": "Hidden/PostProcessing/Blur/RadialBlur3", "properties": ["_MainTex", "_MaskColor", "_Params"]}
