#include "client/core/DOZuvora.h"

#include <vector>

#include "client/core/DIDid.h"
#include "engine/Time.h"

namespace ROZazuvi {

void DOZuvora::Init() {}

void DOZuvora::onDestroy() { MonoSingleton<DOZuvora>::onDestroy(); }

void DOZuvora::StartInitApp() {}
void DOZuvora::LaunchGame() {}

void DOZuvora::AddDelayTimeCall(std::function<void()> callback, float delay) {
    if (!callback) return;
    mDelayTimeCallTickDic.emplace_back(Counter(delay), std::move(callback));
}

void DOZuvora::AddDelayFrameCall(std::function<void()> callback, int frames) {
    if (!callback) return;
    mDelayFrameCallTickDic.emplace_back(Counter(static_cast<float>(frames)), std::move(callback));
}

void DOZuvora::tickDelays(DelayMap& map, bool frames) {
    if (map.empty()) return;
    // Only entries present at the start of the pass are examined; calls scheduled by a callback
    // wait for a later tick. Each due entry leaves the map before its callback runs, so it runs
    // once even when the callback fails, and a failure does not hold back the other due calls.
    std::vector<DelayMap::iterator> due;
    auto end = map.end();
    for (auto it = map.begin(); it != end; ++it) {
        bool isDue = frames ? (it->first.IncCounter(1), it->first.IsFull())
                            : it->first.IncCounter(engine::Time::unscaledDeltaTime());
        if (isDue) due.push_back(it);
    }
    for (auto it : due) {
        auto callback = std::move(it->second);
        map.erase(it);
        try {
            callback();
        } catch (...) {
            DIDid::Exception(std::current_exception());
        }
    }
}

void DOZuvora::TickDelayTimeCall() { tickDelays(mDelayTimeCallTickDic, false); }
void DOZuvora::TickDelayFrameCall() { tickDelays(mDelayFrameCallTickDic, true); }

void DOZuvora::update() {
    if (mIsOnPrivate) return;
    TickDelayTimeCall();
    TickDelayFrameCall();
}

void DOZuvora::SetFPSLimit(int fps) { mGameFPSLimit = fps == 0 ? MAX_FPS_LIMIT : fps; }
void DOZuvora::SetQualityFPSLimit(int fps) { mQualityFPSLimit = fps == 0 ? MAX_FPS_LIMIT : fps; }
void DOZuvora::SetTestRoomPerformanceMode(bool enabled) { mTestRoomPerformanceMode = enabled; }
void DOZuvora::SetQualityLevel(int) {}
void DOZuvora::ExitGame() {}

}  // namespace ROZazuvi
