#pragma once
// Authored fields of cameras and of their additional render data. Every field is optional; a value
// of the wrong kind, a number that is not finite or out of range throws std::runtime_error naming
// the field, and the component keeps all its values (nothing is applied before every field is read).
//
// Camera: {"depth", "cullingMask" (32-bit mask), "clearFlags" ("Skybox", "SolidColor", "Depth",
//   "Nothing", or 1..4), "backgroundColor" [r, g, b, a], "rect" [x, y, width, height], "orthographic",
//   "orthographicSize", "fieldOfView", "nearClipPlane", "farClipPlane", "targetTexture" (asset)}
// AdditionalCameraData: {"renderType" ("Base", "Overlay"), "cameraStack" [camera reference or null, ...]
//   (at most 64), "renderer" (-1 for the default, else an index), "volumeLayerMask", "renderPostProcessing",
//   "renderShadows"}
// A camera reference is {"$asset": name} of a camera or of an object that has one.
#include <span>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentFields.h"

namespace engine {

void loadCameraFields(Component& c, const nlohmann::json& fields, const AssetResolver& resolve);
void loadAdditionalCameraDataFields(Component& c, const nlohmann::json& fields, const AssetResolver& resolve);

// A list of exactly out.size() finite numbers under `key` into `out`; false (and `out` untouched)
// when the key is absent. Throws naming the key for anything else.
bool fieldFloats(const nlohmann::json& fields, const char* key, std::span<float> out);

}  // namespace engine
