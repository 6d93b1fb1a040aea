{"name": "Hidden/PostProcessing/Else/ColorGradientMapping", "properties": ["_MainTex", "_Color0", "_Color1", "_Color2", "_Color3", "_Color4", "_Positions", "_Transition"]}
