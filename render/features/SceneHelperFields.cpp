// The scene helpers' types and authored fields. Every field is optional; a value of the wrong kind
// or a number that is not finite (or out of range) throws naming the field, and the component keeps
// its values: nothing is applied before every field has been read.
//
//   EnableCameraPostProcessing {"UseCustomVolume", "KeepCameraRenderer"}
//   SetShadowDistance          {"Distance", "CascadeCount" (1 to 4)}
//   SetWorldPosition           {"WorldPosition": [x, y, z]}
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/assets/ComponentFields.h"
#include "engine/render/CameraFields.h"
#include "engine/timeline/TimelineJson.h"
#include "render/features/SceneHelpers.h"

namespace {
using nlohmann::json;
using namespace engine::timeline_json;

ENGINE_REGISTER_COMPONENT(EnableCameraPostProcessing);
ENGINE_REGISTER_COMPONENT(SetShadowDistance);
ENGINE_REGISTER_COMPONENT(SetWorldPosition);
ENGINE_REGISTER_COMPONENT(RemoveAllParticleSystems);
ENGINE_REGISTER_COMPONENT(ParticlePreviewAutoProxy);

float finiteFloat(const json& f, const char* key, float fallback) {
    const double v = number(f, key, fallback);
    if (std::fabs(v) > std::numeric_limits<float>::max())
        throw std::runtime_error(std::string(key) + ": out of range");
    return static_cast<float>(v);
}

bool registerTypes() {
    using engine::ComponentFields;
    using engine::fullTypeName;
    ComponentFields::Register(fullTypeName<EnableCameraPostProcessing>(),
                              [](engine::Component& c, const json& f, const engine::AssetResolver&) {
                                  auto& pp = static_cast<EnableCameraPostProcessing&>(c);
                                  const bool custom = flag(f, "UseCustomVolume", pp.UseCustomVolume);
                                  const bool keep = flag(f, "KeepCameraRenderer", pp.KeepCameraRenderer);
                                  pp.UseCustomVolume = custom;
                                  pp.KeepCameraRenderer = keep;
                              });
    ComponentFields::Register(fullTypeName<SetShadowDistance>(), [](engine::Component& c, const json& f,
                                                                    const engine::AssetResolver&) {
        auto& s = static_cast<SetShadowDistance&>(c);
        const float distance = finiteFloat(f, "Distance", s.Distance);
        const int cascades = static_cast<int>(integer(f, "CascadeCount", s.CascadeCount, 1, 4));
        s.Distance = distance;
        s.CascadeCount = cascades;
    });
    ComponentFields::Register(fullTypeName<SetWorldPosition>(),
                              [](engine::Component& c, const json& f, const engine::AssetResolver&) {
                                  auto& s = static_cast<SetWorldPosition&>(c);
                                  float p[3] = {s.WorldPosition.x, s.WorldPosition.y, s.WorldPosition.z};
                                  if (!engine::fieldFloats(f, "WorldPosition", p)) return;
                                  s.WorldPosition = {p[0], p[1], p[2]};
                              });
    return true;
}
}  // namespace

// Kept by the linker through fish_features' link options.
extern "C" {
extern const bool fish_feature_types;
const bool fish_feature_types = registerTypes();
}
