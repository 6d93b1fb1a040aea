{"name": "Hidden/Apply", "properties": ["_SourceTex", "_RayMarchTex", "_DownSampleCount"]}
