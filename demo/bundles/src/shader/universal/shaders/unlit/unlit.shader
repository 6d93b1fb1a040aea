{"name": "Universal Render Pipeline/Unlit", "properties": ["_BaseMap", "_BaseColor", "_Cull"]}
