{"name": "FairyGUI/Image", "properties": ["_MainTex"]}
