{"name": "Hidden/PostProcessing/Else/ColorDichotomization", "properties": ["_MainTex", "_Color1", "_Color2", "_Threshold", "_Smoothness"]}
