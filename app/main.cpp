// fishclient: the headless player. Starts the engine on the splash scene, runs the start-up chain
// and hands over to the Lua scripts, then runs frames until the scripts quit, the frame limit, or a
// start-up that failed for good.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/FrameCapture.h"
#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/KeySettings.h"
#include "client/core/app/StartPanel.h"
#include "client/core/lua/LuaFileUtils.h"
#include "client/core/lua/LuaScriptManager.h"
#include "client/startup/Startup.h"
#include "diagnostics/recorder/RuntimeLoadRecorder.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "engine/render/RenderPipeline.h"
#include "platform/StandIns.h"

namespace {
int fail(int code, const std::string& message) {
    std::fprintf(stderr, "fishclient: %s\n", message.c_str());
    return code;
}

// The loading screen's tips and progress on the log, so that a run without a screen shows the
// package check and the update: each tip, and the progress in steps of ten percent.
void logLoadingScreen() {
    using ROZazuvi::EventHandler;
    using ROZazuvi::RIDizadAdiv;
    static const int tag = 0;
    static int lastStep = -1;
    static std::string lastPhase;
    auto& bus = ROZazuvi::EventManager::Instance();
    bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT,
                 EventHandler<std::string>::Of(&tag, "tip", [](std::string text) {
                     engine::Debug::Log("fishclient: loading tip: " + text);
                 }));
    bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET,
                 EventHandler<>::Of(&tag, "reset", [] { lastStep = -1; }));
    bus.AddEvent(
        RIDizadAdiv::LOADING_UPDATE_PROCESS,
        EventHandler<float, bool, bool>::Of(&tag, "progress", [](float p, bool exporting, bool downloading) {
            const std::string phase = downloading ? "download" : exporting ? "export" : "loading";
            const int step = static_cast<int>(p / 10);
            if (step == lastStep && phase == lastPhase) return;
            lastStep = step;
            lastPhase = phase;
            engine::Debug::Log("fishclient: loading " + phase + " " + std::to_string(static_cast<int>(p)) +
                               "%");
        }));
}
// The frame's camera walk on the log whenever it changes: "fishclient: cameras", then the cameras
// with their depths in walk order, base cameras apart ("|") and each followed by its overlays.
void logCameraWalk() {
    static std::string last;
    engine::RenderPipeline::endFrameRendering().Add([] {
        std::string line;
        for (const engine::RenderedCamera& c : engine::RenderPipeline::lastFrame()) {
            if (!line.empty()) line += c.overlay ? ", " : " | ";
            char depth[32];
            std::snprintf(depth, sizeof depth, "%g", static_cast<double>(c.depth));
            line += c.name + " " + depth;
        }
        if (line.empty() || line == last) return;
        last = line;
        engine::Debug::Log("fishclient: cameras " + line);
    });
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto opts = fishclient::parseOptions(args, error);
    if (!opts) return fail(2, error + "\n" + fishclient::usage());

    platform::PlatformSettings settings;
    if (!opts->platform.empty()) {
        auto loaded =
            platform::PlatformSettings::load(opts->platform, error, {ROZazuvi::startup::kBuildSwitchSection});
        if (!loaded) return fail(2, "bad platform settings " + opts->platform + ": " + error);
        settings = *loaded;
    }
    if (!ROZazuvi::startup::applyBuildSwitchOverrides(settings.raw, error) ||
        !ROZazuvi::startup::applyServerSettings(settings.servers, error))
        return fail(2, "bad platform settings " + opts->platform + ": " + error);

    std::error_code ec;
    std::filesystem::create_directories(opts->data, ec);
    if (ec) return fail(1, "cannot create the data folder " + opts->data + ": " + ec.message());

    engine::Player::Options po;
    po.fixedStep = opts->fixedStep;
    po.paths.persistentData = opts->data;
    po.paths.content = opts->content;
    po.paths.data = opts->content;
    po.paths.temporaryCache = opts->data + "/cache";
    engine::Player player(po);
    fishclient::FrameCapture capture(opts->data + "/frames", opts->capture, opts->captureRequested);

    if (!ROZazuvi::KeySettings::LoadDefault())
        return fail(1, "the key settings of the packed files cannot be read");
    ROZazuvi::LuaFileUtils::Instance().SetScrambleKey(ROZazuvi::KeySettings::Current()->ScriptPackXOR);

    platform::installStandIns(settings);
    if (!settings.servers.monitorDiscovery.empty()) {
        ROZazuvi::RuntimeDeepMonitorClient::Settings monitor;
        monitor.discoveryUrl = settings.servers.monitorDiscovery;
        ROZazuvi::RuntimeLoadRecorder::SetClientSettings(monitor);
    }
    ROZazuvi::startup::installClientServices();
    logLoadingScreen();
    logCameraWalk();
    // On a device the quit path ends the process at once; here the player ends after the frame.
    ROZazuvi::ClientServices::current().EndProcess = [] {};
    ROZazuvi::startup::registerBuildScenes();
    engine::SceneManager::LoadScene(0);

    engine::Debug::Log("fishclient: data " + opts->data + ", content " + opts->content);
    // A start-up that failed for good never recovers: the run ends there, with or without a frame limit.
    auto startFailed = [] { return !ROZazuvi::LuaScriptManager::Instance().StartError().empty(); };
    // The dialog that start-up waits at after the last frame, before quitting closes it.
    std::string waiting;
    auto afterFrame = [&] {
        waiting.clear();
        auto* panel = ROZazuvi::StartPanel::Instance();
        if (panel && panel->IsOnDialog() && !ROZazuvi::LuaScriptManager::Instance().bInitedLua())
            waiting = panel->Dialog().name.empty() ? "update" : panel->Dialog().name;
        return startFailed();
    };
    int code = player.run(opts->frames, afterFrame);
    engine::Debug::Log("fishclient: stopped after " + std::to_string(engine::Time::frameCount()) +
                       " frames in scene " + engine::SceneManager::GetActiveScene()->name());
    platform::removeStandIns();
    if (code == 0 && startFailed())
        return fail(1, "the scripts did not start: " + ROZazuvi::LuaScriptManager::Instance().StartError());
    // A run that ends while start-up waits at a dialog did not start either.
    if (code == 0 && !waiting.empty())
        return fail(1, "start-up did not finish: it waits at the " + waiting + " dialog");
    return code;
}
