#pragma once
// The demo scene's polished floor: a planar reflection of what the camera of that name sees, on a
// floor below the fish that shows the mirrored view. Nothing when there is no such camera.
namespace ROZazuvi::startup {

void buildReflectingFloor(const char* cameraName);

}  // namespace ROZazuvi::startup
