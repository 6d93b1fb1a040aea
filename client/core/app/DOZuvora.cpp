#include "client/core/app/DOZuvora.h"

#include <algorithm>
#include <vector>

#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/GameManager.h"
#include "client/core/app/PackageDef.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/StringMap.h"
#include "client/core/log/DIDid.h"
#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/device/Input.h"
#include "engine/device/Prefs.h"
#include "engine/device/Screen.h"
#include "engine/ui/UI.h"

namespace ROZazuvi {

namespace {
ClientServices& services() {
    return ClientServices::current();
}

void track(const std::string& event, AnalyticsProperties props) {
    services().ThinkTrack(event, props);
}

// A device without the app-update SDK still starts: the failure is logged and the privacy step goes on.
void setPrivacyChecked() {
    try {
        services().LBSetPrivacyChecked();
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
}

const char* memoryLevelName(engine::MemoryUsageLevel level) {
    switch (level) {
        case engine::MemoryUsageLevel::Unknown:
            return "Unknown";
        case engine::MemoryUsageLevel::Low:
            return "Low";
        case engine::MemoryUsageLevel::Medium:
            return "Medium";
        case engine::MemoryUsageLevel::High:
            return "High";
        case engine::MemoryUsageLevel::Critical:
            return "Critical";
    }
    return "Unknown";
}
}  // namespace

void DOZuvora::Init() {
    auto* ap = engine::AdaptivePerformance::Instance();
    if (ap)
        mThermalHandler =
            ap->addThermalHandler([this](const engine::ThermalMetrics& m) { OnThermalEvent(m); });
    mLowMemoryHandler = engine::Application::addLowMemory([] {
        LuaScriptManager::Instance().TryCall("Game.OnVeryLowMemory");
        services().BundleOnLowMemory();
    });
    mMemoryLevelHandler = engine::Application::addMemoryUsageChanged([](engine::MemoryUsageLevel level) {
        engine::Debug::LogWarning(std::string("MemoryUsageChanged ") + memoryLevelName(level));
        if (level == engine::MemoryUsageLevel::High) LuaScriptManager::Instance().TryCall("Game.OnLowMemory");
    });
    engine::Object::DontDestroyOnLoad(gameObject());

    engine::Screen::setSleepTimeout(engine::SleepTimeout::NeverSleep);
    engine::Application::setRunInBackground(true);
    engine::Physics::setSimulationMode(engine::SimulationMode::Script);
    auto rate = engine::Screen::refreshRate();
    engine::Application::setTargetFrameRate(
        rate.denominator ? static_cast<int>(rate.numerator / rate.denominator) : 60);
    if (PackageDef::DebugEnabled) services().GCCollect();

    auto& ui = engine::ui::UIConfig::current();
    ui.designWidth = 1920;
    ui.designHeight = 1080;
    ui.matchHeight = true;
    ui.defaultFont = "Fonts/RaVAVuve";

    PrivacyOrSdk();
}

void DOZuvora::PrivacyOrSdk() {
    if (auto* panel = StartPanel::Instance()) panel->SetOnPrivacy(true);
    engine::Ref<DOZuvora> self(this);
    auto accepted = [self] {
        if (!self) return false;
        engine::Prefs::SetInt(PRIVACY_KEY, 1);
        self->mIsOnPrivate = false;
        if (auto* panel = StartPanel::Instance()) panel->SetOnPrivacy(false);
        return true;
    };
    auto agreeEvent = [] {
        track("client_prepare", {{"sub_event_name", "privacy"}, {"step_name", "agree"}});
    };

    if (services().GetCPS() == "64280" || services().GetSDKName() == "HaoLan") {
        services().InitSDK([self, accepted, agreeEvent] {
            if (!accepted()) return;
            self->StartInitApp();
            setPrivacyChecked();
            agreeEvent();
        });
        return;
    }
    services().ShowPrivace(
        [self, accepted, agreeEvent] {
            if (!accepted()) return;
            services().InitSDK([self] {
                if (self) self->StartInitApp();
            });
            setPrivacyChecked();
            agreeEvent();
        },
        [self] {
            track("client_prepare", {{"sub_event_name", "privacy"}, {"step_name", "refuse"}});
            if (self) self->ExitGame();
        });
}

void DOZuvora::onDestroy() {
    if (auto* ap = engine::AdaptivePerformance::Instance(); ap && mThermalHandler)
        ap->removeThermalHandler(mThermalHandler);
    engine::Application::removeHandler(mLowMemoryHandler);
    engine::Application::removeHandler(mMemoryLevelHandler);
    MonoSingleton<DOZuvora>::onDestroy();
}

void DOZuvora::StartInitApp() {
    StartCoroutine(AsyncInitApp());
}

engine::Routine DOZuvora::AsyncInitApp() {
    co_await engine::nextFrame();
    services().SceneLoadInit();
    co_await engine::nextFrame();
    LuaScriptManager::Instance().Init();
    co_await engine::nextFrame();
    services().XZInit();
    co_await engine::nextFrame();
    track("hot_fix", {{"sub_event_name", "start"}});
    engine::Ref<DOZuvora> self(this);
    services().ServerVersionInit().onCompleted([self](const engine::Task<>& t) {
        if (auto e = t.exception()) {
            DIDid::Exception(e);
            // A check that stopped at its dialog (a client update to install) waits there; any
            // other failure ends the start for good.
            StartPanel* panel = StartPanel::Instance();
            if (!panel || !panel->IsOnDialog())
                LuaScriptManager::Instance().FailStart(engine::describeException(e));
            return;
        }
        if (!self) return;
        LBUpdateCB answer([self] {
            if (self) self->ContinueAfterUpdateQuery().forget();
        });
        // A question that never reached the SDK gets no answer: go on as without an update.
        if (!services().LBQueryUpdate("GameStart", answer)) {
            DIDid::Error("DOZuvora : LBQueryUpdate did not reach the app-update SDK, starting without it.");
            answer.onUpdateResult(0);
        }
    });
}

DOZuvora::LBUpdateCB::LBUpdateCB(std::function<void()> continuation) : cb(std::move(continuation)) {}

void DOZuvora::LBUpdateCB::onUpdateResult(int result) const {
    // 1: a forced update that the update SDK carries out itself; nothing more happens here.
    if (result == 1) return;
    if (cb) cb();
}

engine::Task<> DOZuvora::ContinueAfterUpdateQuery() {
    // The answer may come on an SDK thread: claim the run there, before switching.
    if (mStarted.exchange(true)) co_return;
    engine::Ref<DOZuvora> self(this);
    co_await engine::switchToMainThread();
    if (!self) co_return;
    try {
        if (!services().CheckAppVersion()) co_return;
        bool upToDate = co_await services().ResPackageStart();
        if (!upToDate || !self) co_return;
        track("hot_fix", {{"sub_event_name", "end"}});
        self->LaunchGame();
    } catch (...) {
        DIDid::Exception(std::current_exception());
        LuaScriptManager::Instance().FailStart(engine::describeException(std::current_exception()));
    }
}

void DOZuvora::LaunchGame() {
    auto& bus = EventManager::Instance();
    bus.SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
    bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, false);
    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT, StringMapManager::GetString("UPDATE_LOADING_TIPS"));
    GameManager::Instance().Init();
}

void DOZuvora::AddDelayTimeCall(std::function<void()> callback, float delay) {
    if (!callback) return;
    mDelayTimeCallTickDic.emplace_back(Counter(delay), std::move(callback));
}

void DOZuvora::AddDelayFrameCall(std::function<void()> callback, int frames) {
    if (!callback) return;
    mDelayFrameCallTickDic.emplace_back(Counter(static_cast<float>(frames)), std::move(callback));
}

bool DOZuvora::tickDelays(DelayMap& map, bool frames) {
    if (map.empty()) return true;
    // Only entries present at the start of the pass are examined; calls scheduled by a callback
    // wait for a later tick. Each due entry leaves the map before its callback runs, so it runs
    // once even when the callback fails, and a failure does not hold back the other due calls.
    // A callback may destroy the root, and its maps with it: then the pass ends there.
    engine::Ref<DOZuvora> self(this);
    std::vector<DelayMap::iterator> due;
    for (auto it = map.begin(); it != map.end(); ++it) {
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
        if (!self) return false;
    }
    return true;
}

void DOZuvora::TickDelayTimeCall() {
    tickDelays(mDelayTimeCallTickDic, false);
}
void DOZuvora::TickDelayFrameCall() {
    tickDelays(mDelayFrameCallTickDic, true);
}

void DOZuvora::update() {
    if (mIsOnPrivate) return;
    if (!tickDelays(mDelayTimeCallTickDic, false) || !tickDelays(mDelayFrameCallTickDic, true)) return;
    services().BundleGC();
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && !services().HandleBackPress())
        LuaScriptManager::Instance().TryCall("ClientPlatformInfoTable.OnBackKey");
}

void DOZuvora::applyFPSLimit() {
    auto* ap = engine::AdaptivePerformance::Instance();
    if (!ap) return;
    ap->setGameLimit(mTestRoomPerformanceMode ? MAX_FPS_LIMIT : std::min(mGameFPSLimit, mQualityFPSLimit));
}

void DOZuvora::SetFPSLimit(int fps) {
    mGameFPSLimit = fps == 0 ? MAX_FPS_LIMIT : fps;
    applyFPSLimit();
}

void DOZuvora::SetQualityFPSLimit(int fps) {
    mQualityFPSLimit = fps == 0 ? MAX_FPS_LIMIT : fps;
    applyFPSLimit();
}

void DOZuvora::SetTestRoomPerformanceMode(bool enabled) {
    auto* ap = engine::AdaptivePerformance::Instance();
    if (enabled) {
        if (!mTestRoomPerformanceMode) {
            mTestRoomPerformanceMode = true;
            mTestRoomAdaptivePerformanceWasActive = ap && ap->Active();
            mTestRoomAdaptiveTargetFrameRate = ap ? ap->adaptiveTarget() : MAX_FPS_LIMIT;
            if (mTestRoomAdaptivePerformanceWasActive) ap->StopAdaptivePerformance();
        }
        if (ap) {
            ap->setAdaptiveTarget(MAX_FPS_LIMIT);
            ap->setGameLimit(MAX_FPS_LIMIT);
        }
        return;
    }
    if (!mTestRoomPerformanceMode) return;
    mTestRoomPerformanceMode = false;
    if (ap) ap->setAdaptiveTarget(mTestRoomAdaptiveTargetFrameRate);
    applyFPSLimit();
    if (mTestRoomAdaptivePerformanceWasActive && ap) ap->StartAdaptivePerformance();
    mTestRoomAdaptivePerformanceWasActive = false;
}

void DOZuvora::SetQualityLevel(int level) {
    auto* ap = engine::AdaptivePerformance::Instance();
    if (!ap) return;
    ap->adaptiveResolution = level != 2;
    if (level != 2) ap->minResolutionScale = 0.7f;
}

void DOZuvora::ExitGame() {
    services().ExitGame();
}

void DOZuvora::OnThermalEvent(const engine::ThermalMetrics& metrics) {
    LuaScriptManager::Instance().TryCall("Game.OnThermalEvent", metrics.WarningLevel);
}

void DOZuvora::onApplicationPause(bool paused) {
    if (paused) {
        backgroundEnterTime = engine::Time::realtimeSinceStartup();
        LuaScriptManager::Instance().TryCall("Game.OnGameBackend");
    } else {
        LuaScriptManager::Instance().TryCall("Game.OnGameFrontDesk",
                                             engine::Time::realtimeSinceStartup() - backgroundEnterTime);
    }
}

void DOZuvora::onApplicationQuit() {
    // The base's quit hook is not called: the root stays registered to the end.
    LuaScriptManager::Instance().TryCall("Game.OnDestroy");
    if (PackageDef::DebugEnabled) services().GCCollect();
    if (engine::Application::platform() == engine::RuntimePlatform::Android)
        services().EndProcess();
    else
        services().XZDispose();
}

}  // namespace ROZazuvi
