#include "client/core/app/SplashLaunch.h"

#include "client/core/app/ClientServices.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"

namespace ROZazuvi {

void SplashLaunch::awake() {
    mIsSplashing = true;
    mStartTime = engine::FrameClock::now();
    ClientServices::current().ThinkTrack("client_prepare",
                                         {{"sub_event_name", "first_screen"}, {"step_name", "start"}});
}

void SplashLaunch::onEnable() {
    if (mStarted) return;
    mStarted = true;
    StartCoroutine(LoadGameScene());
}

engine::Routine SplashLaunch::LoadGameScene() {
    co_await engine::waitRealSeconds(1.0);
    // The splash scene goes away with the load; the launcher stays until it has reported the end
    // of the first screen, then removes itself.
    engine::Object::DontDestroyOnLoad(gameObject());
    auto op = engine::SceneManager::LoadSceneAsync(GameSceneBuildIndex);
    // Named first: the compiler mishandles a capturing lambda temporary inside co_await.
    auto loaded = engine::waitUntil([op] { return !op || op->isDone(); });
    co_await loaded;
    mIsSplashing = false;
}

void SplashLaunch::update() {
    if (mIsSplashing || mEndSent || !engine::SplashScreen::isFinished()) return;
    mEndSent = true;
    float duration = std::chrono::duration<float>(engine::FrameClock::now() - mStartTime).count();
    ClientServices::current().ThinkTrack(
        "client_prepare", {{"sub_event_name", "first_screen"}, {"step_name", "end"}, {"duration", duration}});
    engine::Object::Destroy(gameObject());
}

}  // namespace ROZazuvi
