{"name": "Hidden/PostProcessing/Else/RGSplit", "properties": ["_MainTex", "_Params", "_RBAmplitude", "_Intensity", "_NoiseTex"]}
