#pragma once
// The scene shaders the game's materials draw with on the CPU renderer:
//   "Unlit/Color"        opaque: "_Color" x "_MainTex" (white when unset)
//   "Unlit/Transparent"  the same, alpha blended in the transparent queue
//   "Fish/Laser"         additive glow of "_Color" falling off with the distance to "_HitPos"
//                        over "_Radius" (world units, 1 when unset)
//   "Fish/Haze"          transparent: "_GrabbedTexture" read at the pixel, shifted by a ripple of
//                        "_Strength" (0.01 when unset) and tinted by "_Color"
//   "Fish/Mirror"        opaque: "_PlanarReflectionTex" read at the pixel (the mirrored view lines
//                        up with the screen) times "_Color"; "_Color" alone without the texture
namespace SceneShaders {
inline constexpr const char* kUnlit = "Unlit/Color";
inline constexpr const char* kTransparent = "Unlit/Transparent";
inline constexpr const char* kLaser = "Fish/Laser";
inline constexpr const char* kHaze = "Fish/Haze";
inline constexpr const char* kMirror = "Fish/Mirror";
}  // namespace SceneShaders
