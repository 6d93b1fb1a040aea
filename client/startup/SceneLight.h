#pragma once
// The game scene's light: a "Directional Light" shining down across the view toward the base
// camera, and the volumetric light the base camera draws through it at half resolution.
namespace engine {
class Camera;
}

namespace ROZazuvi::startup {

// The light, the "Volumetric Light" object whose effect names the camera and the light, the
// feature's settings, and the asset layer's shader lookup for its passes.
void buildSceneLight(engine::Camera& baseCamera);

}  // namespace ROZazuvi::startup
