#pragma once
// The application root: configures the process, runs the start-up chain and is the frame tick of
// delayed calls, frame-rate limits and lifecycle notifications.
#include <atomic>
#include <functional>
#include <list>
#include <string>
#include <utility>

#include "client/core/helpers/Counter.h"
#include "client/core/helpers/Singleton.h"
#include "client/core/log/GuiConsole.h"
#include "engine/async/Task.h"
#include "engine/core/Routine.h"
#include "engine/device/Device.h"

namespace ROZazuvi {

class DOZuvora : public MonoSingleton<DOZuvora> {
public:
    static constexpr const char* PRIVACY_KEY = "PRIVACY_KEY";
    static constexpr int MAX_FPS_LIMIT = 60;

    // The answer object of the app-update query.
    struct LBUpdateCB {
        explicit LBUpdateCB(std::function<void()> continuation);
        void onUpdateResult(int result) const;
        void operator()(int result) const { onUpdateResult(result); }
        std::function<void()> cb;
    };

    void StartInitApp();
    engine::Routine AsyncInitApp();
    void LaunchGame();

    // Runs the callback once after `delay` seconds of real frame time (on a tick, never at once).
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
    // The console holder the scene gave the root; null when it gave none.
    GuiConsole* GetConsole() const { return mGuiConsole.get(); }
    engine::Ref<GuiConsole> mGuiConsole;
    void OnThermalEvent(const engine::ThermalMetrics& metrics);

    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

    bool IsOnPrivate() const { return mIsOnPrivate; }
    bool Started() const { return mStarted; }
    int GameFPSLimit() const { return mGameFPSLimit; }
    int QualityFPSLimit() const { return mQualityFPSLimit; }
    std::size_t PendingDelayCalls() const {
        return mDelayTimeCallTickDic.size() + mDelayFrameCallTickDic.size();
    }

protected:
    void Init() override;
    void update() override;
    void onDestroy() override;

private:
    using DelayMap = std::list<std::pair<Counter, std::function<void()>>>;
    void PrivacyOrSdk();
    engine::Task<> ContinueAfterUpdateQuery();
    // False when a callback destroyed the root (nothing of it may be touched then).
    bool tickDelays(DelayMap& map, bool frames);
    void applyFPSLimit();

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
    int mThermalHandler = 0, mLowMemoryHandler = 0, mMemoryLevelHandler = 0;
};

}  // namespace ROZazuvi
