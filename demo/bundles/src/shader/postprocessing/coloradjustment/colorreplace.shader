{"name": "Hidden/PostProcessing/ColorAdjustment/ColorReplace", "properties": ["_MainTex", "_Range", "_Fuzziness", "_FromColor", "_ToColor"]}
