{"name": "Hidden/BilateralBlur", "properties": ["_MainTex", "_CameraDepthTexture"]}
