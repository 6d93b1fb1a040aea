#pragma once
// The demo scene's polished floor: a planar reflection of what `camera` sees, on a floor below the
// fish that shows the mirrored view. Nothing without a camera.
namespace engine {
class Camera;
}

namespace ROZazuvi::startup {

void buildReflectingFloor(engine::Camera* camera);

}  // namespace ROZazuvi::startup
