{"name": "Hidden/PostProcessing/Else/Flowmap", "properties": ["_MainTex", "_UVOffsetScale", "_Speed", "_FlowmapUVSpeed", "_Flowmap"]}
