{"name": "Hidden/PostProcessing/Else/Line", "properties": ["_MainTex", "_Params", "_Slope"]}
