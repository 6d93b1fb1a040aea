#pragma once
// The application root: configures the process, runs the start-up chain and is the frame tick of
// delayed calls, frame-rate limits and lifecycle notifications.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "client/core/Counter.h"
#include "client/core/Singleton.h"
#include "engine/Routine.h"

namespace ROZazuvi {

class DOZuvora : public MonoSingleton<DOZuvora> {
public:
    static constexpr const char* PRIVACY_KEY = "PRIVACY_KEY";
    static constexpr int MAX_FPS_LIMIT = 60;

    // Runs the callback once after `delay` seconds of real frame time (first tick at the earliest).
    void AddDelayTimeCall(std::function<void()> callback, float delay);
    // Runs the callback once after `frames` ticks.
    void AddDelayFrameCall(std::function<void()> callback, int frames);
    void TickDelayTimeCall();
    void TickDelayFrameCall();

    void SetFPSLimit(int fps);
    void SetQualityFPSLimit(int fps);
    void SetTestRoomPerformanceMode(bool enabled);
    void SetQualityLevel(int level);
    void ExitGame();

    void StartInitApp();
    void LaunchGame();

    bool IsOnPrivate() const { return mIsOnPrivate; }
    std::size_t PendingDelayCalls() const { return mDelayTimeCallTickDic.size() + mDelayFrameCallTickDic.size(); }

protected:
    void Init() override;
    void update() override;
    void onDestroy() override;

private:
    using DelayMap = std::list<std::pair<Counter, std::function<void()>>>;
    void tickDelays(DelayMap& map, bool frames);

    bool mIsOnPrivate = true;
    float backgroundEnterTime = 0;
    DelayMap mDelayTimeCallTickDic;
    DelayMap mDelayFrameCallTickDic;
    std::atomic<bool> mStarted{false};
    int mGameFPSLimit = MAX_FPS_LIMIT;
    int mQualityFPSLimit = MAX_FPS_LIMIT;
    bool mTestRoomPerformanceMode = false;
    bool mTestRoomAdaptivePerformanceWasActive = false;
    int mTestRoomAdaptiveTargetFrameRate = 0;
};

}  // namespace ROZazuvi
