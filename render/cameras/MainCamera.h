#pragma once
// The main camera of the battle and the base camera under it. A `MainCamera` component marks the
// camera on its object as a candidate; the enabled one of greatest depth is the main camera (on
// equal depth the one enabled last).
#include "engine/core/Behaviour.h"
#include "engine/render/Camera.h"

class MainCamera : public engine::Behaviour {
public:
    MainCamera() = default;
    MainCamera(const MainCamera& other) : Behaviour(other) {}
    ENGINE_CLONEABLE(MainCamera)

    // The camera of the current main-camera component, or null.
    static engine::Camera* main();
    // The camera on the scene object "BaseCamera", found on the first call and again whenever the
    // one found has been destroyed; null when there is none.
    static engine::Camera* GetBaseCamera();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    long long enabledOrder_ = 0;
};
