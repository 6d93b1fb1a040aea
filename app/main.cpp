// fishclient: the headless player. Starts the engine on the first scene of the build list and runs
// frames until the scripts quit or the frame limit is reached.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Player.h"
#include "engine/Scene.h"
#include "engine/Time.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto opts = fishclient::parseOptions(args, error);
    if (!opts) {
        std::fprintf(stderr, "fishclient: %s\n%s\n", error.c_str(), fishclient::usage());
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(opts->data, ec);
    if (ec) {
        std::fprintf(stderr, "fishclient: cannot create the data folder %s: %s\n", opts->data.c_str(), ec.message().c_str());
        return 1;
    }

    engine::Player::Options po;
    po.fixedStep = opts->fixedStep;
    po.paths.persistentData = opts->data;
    po.paths.content = opts->content;
    po.paths.data = opts->content;
    po.paths.temporaryCache = opts->data + "/cache";
    engine::Player player(po);

    engine::SceneManager::setBuildScenes({
        {"Splash", [](engine::Scene&) { engine::GameObject::Create("Splash"); }},
        {"Game", [](engine::Scene&) {}},
    });
    engine::SceneManager::LoadScene(0);

    engine::Debug::Log("fishclient: data " + opts->data + ", content " + opts->content);
    int code = player.run(opts->frames);
    engine::Debug::Log("fishclient: stopped after " + std::to_string(engine::Time::frameCount()) + " frames in scene " +
                       engine::SceneManager::GetActiveScene()->name());
    return code;
}
