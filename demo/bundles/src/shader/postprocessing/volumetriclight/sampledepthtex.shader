{"name": "Hidden/SampleDepthTex", "properties": ["_CameraDepthTexture"]}
