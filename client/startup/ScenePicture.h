#pragma once
// The game scene's picture while there is no scene geometry: a painter on the scene's layer, which
// the base cameras see and the overlays do not, and the "Global Volume" with the post-processing
// the main camera runs (fast bloom, lens distortion, a light box blur).
namespace engine {
class GameObject;
class Camera;
}  // namespace engine

namespace ROZazuvi::startup {

// The painter object, the volume's profile and effect list on `globalVolume`, post-processing on
// `baseCamera`, and the post-processing feature on the pipeline's post-processing renderer (once).
void buildScenePicture(engine::GameObject& globalVolume, engine::Camera& baseCamera);

// Once the shader lookup is in: the manager on the "Global Volume" takes charge of the effects.
void enablePostProcessing();

}  // namespace ROZazuvi::startup
