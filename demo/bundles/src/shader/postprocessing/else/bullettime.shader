{"name": "Hidden/PostProcessing/Else/BulletTime", "properties": ["_MainTex", "_OriginPos", "_BlurPower", "_BlurQuality", "_BulletTimeColor"]}
