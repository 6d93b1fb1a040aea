#pragma once
// One camera's scene drawing within the walk: the clear of its target (base cameras by their clear
// flags, overlays clear only depth), then the opaque queues front to back and the transparent
// queues back to front at their points among the camera's passes. A camera with a live target
// texture draws into it; a screen camera draws into the screen's colour
// (RenderPipeline::screenTarget) while screen drawing is on and it sees a renderer with geometry.
#include "engine/render/RenderPipeline.h"
#include "engine/render/SceneRenderer.h"

namespace engine {

class SceneFrame {
public:
    // Whether screen cameras draw the scene. On by default; a headless player that shows no
    // picture switches it off for the frames nobody looks at (a full-screen clear and draw each).
    // Offscreen pictures that only feed the screen (a floor's reflection) follow it too.
    static inline bool drawScreenCameras = true;

    explicit SceneFrame(CameraRenderData& frame);
    // The clear; binds the camera's target in the current context.
    void Begin();
    // Draws the stages that come before a pass of event `event`.
    void DrawUpTo(int event);
    // The camera's own target and matrices bound in the current context again.
    void BindCamera() const;
    const SceneDrawState& state() const { return state_; }

private:
    CameraRenderData& frame_;
    SceneDrawState state_;
    int stage_ = 0;  // 0 nothing drawn, 1 opaques drawn, 2 transparents drawn
};

}  // namespace engine
