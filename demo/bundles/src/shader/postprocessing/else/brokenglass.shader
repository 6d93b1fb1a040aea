{"name": "Hidden/PostProcessing/Else/BrokenGlass", "properties": ["_MainTex", "_BumpTex", "_Params"]}
