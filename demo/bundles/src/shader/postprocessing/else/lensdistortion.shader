{"name": "Hidden/PostProcessing/Else/LensDistortion", "properties": ["_MainTex", "_DistortionCenterAndAxis", "_DistortionParams"]}
