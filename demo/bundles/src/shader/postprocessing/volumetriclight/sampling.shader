{"name": "Hidden/Renderer/Sampling", "properties": ["_MainTex"]}
