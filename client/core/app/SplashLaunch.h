#pragma once
// The first scene's launcher: reports the first screen, waits one second of real time and loads the
// game scene.
#include <chrono>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"

namespace ROZazuvi {

class SplashLaunch : public engine::Behaviour {
public:
    static constexpr int GameSceneBuildIndex = 1;
    bool IsSplashing() const { return mIsSplashing; }

protected:
    void awake() override;
    void onEnable() override;
    void update() override;

private:
    engine::Routine LoadGameScene();
    bool mIsSplashing = true;
    bool mStarted = false;
    bool mEndSent = false;
    std::chrono::system_clock::time_point mStartTime;
};

}  // namespace ROZazuvi
