/*
 * Brings a scripted client up for the length of one test and takes it down again. The constructor
 * drops the previous script manager, writes the entry script into the scratch data folder, creates
 * the root object, and ticks the player until the scripts report ready. The destructor puts the
 * process-wide switches and singletons back, so the next test does not inherit them.
 */
#pragma once
// A fixed-step player whose client Lua host has started (an empty entry script), for readers that
// ask the scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/app/PackageDef.h"
#include "client/core/helpers/Utility.h"
#include "client/core/lua/LuaFileUtils.h"
#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"
#include "tests/support/Scratch.h"

namespace recordertest {

struct LuaRunning {
    // Declared before the player, whose options read this path; it is therefore also destroyed
    // after the player.
    fishtest::ScratchDir scratch{"fish-recorder-lua"};
    engine::Player player{[this] {
        auto o = engine::Player::Options::fixed(1.0 / 60);
        o.paths.persistentData = scratch.path.generic_string();
        return o;
    }()};

    explicit LuaRunning(const std::string& gameScript = "Game = {}\n") {
        using namespace ROZazuvi;
        LuaScriptManager::DestroyInstance();
        PackageDef::LuaEnc = false;
        ClientServices::current().ShowPrivace = [](auto, auto) {};
        std::filesystem::create_directories(Utility::GameDataPath() + "lua");
        std::ofstream(Utility::GameDataPath() + "lua/Game.lua") << gameScript;
        engine::GameObject::Create("root")->AddComponent<DOZuvora>();
        auto& lua = LuaScriptManager::Instance();
        lua.Init();
        tick(5);
        lua.LuaStart();
        // At most 30 further frames. A host still not ready then fails the expectation with its
        // own error text, but the constructor goes on.
        for (int i = 0; i < 30 && !lua.bInitedLua(); ++i) player.tick();
        EXPECT_TRUE(lua.bInitedLua()) << lua.StartError();
    }
    ~LuaRunning() {
        using namespace ROZazuvi;
        LuaScriptManager::DestroyInstance();
        LuaFileUtils::Instance().Reset();
        ClientServices::reset();
        PackageDef::LuaEnc = true;
    }
    void tick(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
    void run(const std::string& code) {
        ROZazuvi::LuaScriptManager::Instance().LuaState()->DoString(code, "test");
    }
};

}  // namespace recordertest
