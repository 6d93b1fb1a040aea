#pragma once
// The frame loop. One player at a time owns the scenes and the clocks; destroying it tears every
// object down and resets the engine's process-wide state, so tests can run one player after another.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/device/Application.h"

namespace engine {

class Player {
public:
    struct Options {
        // > 0: every clock advances by exactly this much per frame and nothing waits on the wall clock.
        double fixedStep = 0;
        Application::Paths paths;
        RuntimePlatform platform = RuntimePlatform::Android;
        // Prefs file; empty: <persistentData>/platform/prefs.json (in memory when there is no data folder).
        std::string prefsFile;

        // Deterministic time with no data folder: what most tests want.
        static Options fixed(double step) {
            Options o;
            o.fixedStep = step;
            return o;
        }
    };

    explicit Player(Options options);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player* current();

    // One frame: time, input, fixed updates, update, web requests, routines, late update, rendering
    // (the canvas before-render event, the camera walk of RenderPipeline, then the render hooks),
    // main-thread queue and due waits, end-of-frame destruction, pending scene loads.
    void tick();
    // Frames until Application::Quit, maxFrames (<= 0: no limit) or `stop` answering true after a
    // frame; paced to the target frame rate when running on real time. Sends the quit notifications
    // and returns the exit code.
    int run(long long maxFrames, const std::function<bool()>& stop = {});
    // The rest of a frame that began at `frameStart` (wall seconds, as wallClock()) at the target
    // frame rate: the web requests' transfers move during the wait, so their rate does not follow
    // the frame rate. run() calls it after each frame on real time.
    static void paceFrame(double frameStart);
    static double wallClock();
    // Application quit notifications (behaviours, then quitting handlers); run() does it itself.
    void sendQuit();
    // Pause and focus notifications to every live behaviour.
    void setPaused(bool paused);
    void setFocus(bool focus);

    bool fixedTime() const { return options_.fixedStep > 0; }
    // Under a fixed step, run at the start of every frame: lets device stand-ins finish what their
    // own threads were handed, so that a run does not depend on how fast those threads are.
    static void setDeviceSync(std::function<void()> sync);
    // Called once per frame in the rendering step.
    int addRenderHook(std::function<void()> fn);
    void removeRenderHook(int id);

private:
    void advanceTime();
    Options options_;
    double wallStart_ = 0, lastWall_ = 0;
    double fixedAccumulator_ = 0;
    bool quitSent_ = false;
    int nextHook_ = 1;
    std::vector<std::pair<int, std::function<void()>>> renderHooks_;
};

}  // namespace engine
