/*
 * Runs the engine frame by frame and owns the process-wide state around it. The constructor resets
 * the clocks, random source and prefs; the destructor takes down scenes and objects, then the
 * services. Each tick advances time first, and scripts, rendering, async work, destruction and
 * scene loads then follow in a fixed order within that frame's time. run() repeats tick and, on
 * real time, spends what is left of each frame moving web transfers.
 */
#include "engine/core/Player.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/assets/AssetBundle.h"
#include "engine/async/Task.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/device/Input.h"
#include "engine/device/Prefs.h"
#include "engine/device/Quality.h"
#include "engine/device/Screen.h"
#include "engine/net/WebRequest.h"
#include "engine/render/BuiltinResources.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/timeline/Director.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIPackage.h"
#include "engine/ui/UIToolkit.h"

namespace engine {

namespace detail {
void processDestroyQueue();
void clearDestroyQueue();
void destroyAllGameObjects();
}  // namespace detail

namespace {
Player* gCurrent = nullptr;
std::mutex gSyncMutex;
std::function<void()> gDeviceSync;
// Caps the step after a stall on real time: a 2 second hitch moves game time by a third of a
// second at time scale 1, while realtime still shows the full 2 seconds.
constexpr double kMaximumDeltaTime = 1.0 / 3.0;
// Bounds the catch-up work, so slow fixed updates cannot make each following frame slower still.
constexpr int kMaxFixedStepsPerFrame = 8;

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Player* Player::current() {
    return gCurrent;
}

Player::Player(Options options) : options_(std::move(options)) {
    gCurrent = this;
    markMainThread();
    Application::reset();
    Application::configure(options_.paths);
    Application::s().platform = options_.platform;
    Application::s().playing = true;
    Time::s = Time::State{};
    Time::s.startupDate = std::chrono::system_clock::now();
    // Real-time runs are seeded from the steady clock, so their draws differ from run to run.
    Random::InitState(
        fixedTime() ? Random::kFixedSeed
                    : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string prefs = options_.prefsFile;
    if (prefs.empty() && !options_.paths.persistentData.empty())
        prefs = (std::filesystem::path(options_.paths.persistentData) / "platform" / "prefs.json")
                    .generic_string();
    Prefs::open(prefs);
    // Read after the setup above, so opening prefs does not count towards the first frame's delta.
    wallStart_ = lastWall_ = wallSeconds();
    setUnhandledTaskErrorHandler(
        [](std::exception_ptr e) { logException("main-thread work or a forgotten task", e); });
}

// Order matters: scenes, bundles and objects go first, while the services below still exist. Prefs
// and the clocks are reset near the end.
Player::~Player() {
    SceneManager::reset();
    AssetBundle::resetAll();
    detail::destroyAllGameObjects();
    // Runs after the objects are torn down, so entries queued during their teardown are dropped
    // too.
    detail::clearDestroyQueue();
    net::WebRequests::reset();
    // Work left for the main thread belongs to objects that are gone: dropped, never run.
    MainThreadQueue::clear();
    AsyncLoop::reset();
    setUnhandledTaskErrorHandler({});
    Input::reset();
    Screen::reset();
    resetDeviceServices();
    ui::UIConfig::current() = {};
    ui::UIContentScaler::setScaleFactor(1.0f);
    ui::GRoot::reset();
    ui::Stage::reset();
    ui::UIPackage::RemoveAllPackages();
    ui::UIObjectFactory::Clear();
    ui::ShaderConfig::Reset();
    QualitySettings::reset();
    BuiltinResources::reset();
    RenderPipeline::reset();
    ui::Canvas::willRenderCanvases().Clear();
    RenderTexturePool::Clear();
    LayerMask::reset();
    Application::reset();
    Prefs::open("");
    Time::s = Time::State{};
    // A player constructed later may have replaced the pointer, and then it must stay.
    if (gCurrent == this) gCurrent = nullptr;
}

// Only delta and time follow timeScale: a step of 0.02 at scale 0.5 adds 0.01 to time and 0.02 to
// unscaledTime.
void Player::advanceTime() {
    auto& t = Time::s;
    double dt;
    if (fixedTime()) {
        dt = options_.fixedStep;
        t.realtime += dt;
    } else {
        double now = wallSeconds();
        dt = std::min(now - lastWall_, kMaximumDeltaTime);
        lastWall_ = now;
        t.realtime = now - wallStart_;
    }
    ++t.frame;
    t.unscaledDelta = dt;
    t.delta = dt * t.timeScale;
    t.unscaledTime += dt;
    t.time += t.delta;
}

void Player::setDeviceSync(std::function<void()> sync) {
    std::lock_guard lock(gSyncMutex);
    gDeviceSync = std::move(sync);
}

void Player::tick() {
    if (fixedTime()) {
        std::function<void()> sync;
        {
            // The function is copied under the lock and called outside it, because a callback that
            // called setDeviceSync would otherwise deadlock on this mutex.
            std::lock_guard lock(gSyncMutex);
            sync = gDeviceSync;
        }
        if (sync) runGuarded("the device sync", sync);
    }
    advanceTime();
    Input::beginFrame();
    ui::GRoot::refreshIfCreated();

    auto& t = Time::s;
    // Turns variable frames into whole fixed steps. With a fixedDelta of 0.02, a delta of 0.05
    // runs two steps and carries 0.01 into the next frame. A fixedDelta of 0 runs none.
    fixedAccumulator_ += t.delta;
    for (int i = 0; i < kMaxFixedStepsPerFrame && t.fixedDelta > 0 && fixedAccumulator_ >= t.fixedDelta;
         ++i) {
        fixedAccumulator_ -= t.fixedDelta;
        t.inFixed = true;
        Behaviour::runFrameHook(Behaviour::FrameHook::FixedUpdate);
        t.inFixed = false;
    }
    // Drops a backlog of more than eight steps. At 0.02 per step, a delta of 1/3 runs eight,
    // leaves about 0.173, which is above 0.16, and starts again from 0.
    if (fixedAccumulator_ > t.fixedDelta * kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;

    // Start hooks run before Update, and web requests advance before the routines step.
    Behaviour::runFrameHook(Behaviour::FrameHook::Start);
    Behaviour::runFrameHook(Behaviour::FrameHook::Update);
    net::WebRequests::update();
    Behaviour::runFrameHook(Behaviour::FrameHook::Routines);
    PlayableDirector::updateAll();
    Behaviour::runFrameHook(Behaviour::FrameHook::LateUpdate);
    ui::Canvas::ForceUpdateCanvases();
    RenderPipeline::RenderFrame();
    // Iterates over a copy so that a hook may add or remove hooks. One removed during the loop
    // still runs this frame, and one added first runs next frame.
    for (auto& [id, fn] : std::vector(renderHooks_)) runGuarded("a render hook", fn);

    AsyncLoop::tick({t.frame, t.time, t.unscaledTime, t.realtime});
    // Comes after scripts, rendering and the async loop, so whatever they destroyed without delay
    // goes this frame, before pending scenes load.
    detail::processDestroyQueue();
    SceneManager::applyPendingLoads();
}

// Quit is checked before each frame, so an earlier request runs no frames but still sends the
// notifications. When `stop` answers true, the last frame is not paced.
int Player::run(long long maxFrames, const std::function<bool()>& stop) {
    for (long long n = 0; (maxFrames <= 0 || n < maxFrames) && !Application::quitRequested(); ++n) {
        double frameStart = wallSeconds();
        tick();
        if (stop && stop()) break;
        if (!fixedTime()) paceFrame(frameStart);
    }
    sendQuit();
    return Application::exitCode();
}

double Player::wallClock() {
    return wallSeconds();
}

void Player::paceFrame(double frameStart) {
    int fps = Application::targetFrameRate();
    // A rate of 0 or less falls back to 60. At 60 the budget is about 16.7 ms, so a 10 ms frame
    // idles for 6.7 ms and an overlong one does not wait.
    double budget = 1.0 / (fps > 0 ? fps : 60);
    double left = budget - (wallSeconds() - frameStart);
    if (left > 0) net::WebRequests::idle(left);
}

void Player::sendQuit() {
    if (quitSent_) return;
    // Set before the callbacks, so a handler that calls sendQuit again does not repeat them.
    quitSent_ = true;
    forEachLiveBehaviour([](Behaviour* b) { b->runApplicationQuit(); });
    Application::raiseQuitting();
}

void Player::setPaused(bool paused) {
    forEachLiveBehaviour([paused](Behaviour* b) { b->runApplicationPause(paused); });
}

void Player::setFocus(bool focus) {
    forEachLiveBehaviour([focus](Behaviour* b) { b->runApplicationFocus(focus); });
}

// Ids start at 1 and are not reused within a player, so a stale id cannot remove a newer hook.
int Player::addRenderHook(std::function<void()> fn) {
    renderHooks_.push_back({nextHook_, std::move(fn)});
    return nextHook_++;
}

void Player::removeRenderHook(int id) {
    std::erase_if(renderHooks_, [id](auto& p) { return p.first == id; });
}

}  // namespace engine
