{"name": "Reef/FishLit", "properties": ["_MainTex", "_Color"]}
