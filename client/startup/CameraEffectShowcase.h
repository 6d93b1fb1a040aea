#pragma once
// The demo's effect showcase: "Global Volume" carries the stylised and driven effect components
// (with generated noise, normal and flow textures), "Bloom Volume" the engine's bloom, and the
// showcase component on the effect camera switches its drivers on in turn: gradient mapping with
// two presets chosen by id, the channel split, speed lines, the two-second blur (which ends by
// itself), then stage bloom with its marker, on a clock that starts once the scripts run. Each
// switch, and the blur's end, is logged as "[showcase] ..." and asks for the next frame's capture.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"

class CameraEffectShowcase : public engine::Behaviour {
public:
    // Seconds each look is shown before the next; the blur's stage outlasts its 2 s.
    static constexpr float kStepSeconds = 0.4f;
    static constexpr float kBlurSeconds = 2.4f;

    ENGINE_CLONEABLE(CameraEffectShowcase)

    int stage() const { return stage_; }

protected:
    void start() override;
    void update() override;

private:
    void enter(int stage);
    int stage_ = -1;
    float elapsed_ = 0;
    int presetA_ = -1, presetB_ = -1;
    bool blurEnded_ = false;
};

// Fills the volumes, names the renderers for the manager on `globalVolume`, and puts the drivers
// (disabled) and the showcase on the effect camera.
void buildEffectShowcase(engine::GameObject* globalVolume, engine::GameObject* effectCamera);
