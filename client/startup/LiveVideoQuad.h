#pragma once
// The live room's host video over the stage: the viewer's surface sits on an interface image whose
// scene object has a renderer but no shape, so nothing of it reaches the camera's picture. Once the
// scripts set up a remote view, this gives that object the unit quad and stands it in front of the
// camera at `rect` (screen share, from the top left), so the frames the viewer receives draw
// straight into the scene.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"

namespace ROZazuvi::startup {

class LiveVideoQuad : public engine::Behaviour {
public:
    engine::Ref<engine::Camera> camera;
    // x, y, width, height as shares of the screen; 16:9 on a 16:9 screen.
    engine::Vector4 rect{0.04f, 0.57f, 0.25f, 0.25f};
    // Along the camera's view: just past the near plane, in front of everything on the stage.
    float distance = 1.0f;

    // The object shown, null before a remote view is set up (tests).
    engine::GameObject* shown() const { return shown_.get(); }

    ENGINE_CLONEABLE(LiveVideoQuad)

protected:
    void lateUpdate() override;

private:
    engine::Ref<engine::GameObject> shown_;
};

void buildLiveVideoQuad(engine::Camera* camera);

}  // namespace ROZazuvi::startup
