#pragma once
// A fish model's surroundings as the presentation components meet them: a player at a fixed step,
// the client's Lua host with every binding, and the script functions they call by name recording
// each call in `calls` ("sound 7", "effect 3", "residual <object> <parent>").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/lua/LuaScriptManager.h"
#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaState.h"

namespace scenetest {

inline const char* kRecorders = R"lua(
calls = {}
local function record(text) calls[#calls + 1] = text end
LCriAudioMgr = { PlaySound = function(id) record("sound " .. id) end }
LImpackMgr = { ShowEffect = function(id) record("effect " .. id) end }
LEffectMgr = { ShowResidualEffects = function(obj, parent)
    record("residual " .. (obj and obj.name or "nil") .. " " .. (parent and parent.name or "nil"))
end }
function takeCalls()
    local out = calls
    calls = {}
    return out
end
)lua";

class WithLuaHost : public ::testing::Test {
protected:
    explicit WithLuaHost(double step) : player(engine::Player::Options::fixed(step)) {
        // The application root hosts the Lua host's routines; it never leaves the privacy step.
        ROZazuvi::ClientServices::current().ShowPrivace = [](auto, auto) {};
        engine::GameObject::Create("root")->AddComponent<ROZazuvi::DOZuvora>();
        lua().Init();
        for (int i = 0; i < 5; ++i) player.tick();
        if (state()) state()->DoString(kRecorders, "recorders");
    }
    ~WithLuaHost() override {
        ROZazuvi::LuaScriptManager::DestroyInstance();
        ROZazuvi::ClientServices::reset();
    }

    static ROZazuvi::LuaScriptManager& lua() { return ROZazuvi::LuaScriptManager::Instance(); }
    static engine::lua::LuaState* state() { return lua().LuaState(); }
    void run(const std::string& code) { state()->DoString(code, "test"); }
    std::vector<std::string> takeCalls() { return lua().Invoke<std::vector<std::string>>("takeCalls"); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }

    // A model with a clip animation of these (name, length, wrap mode) states.
    engine::Animation* model(const std::vector<std::tuple<std::string, float, engine::WrapMode>>& clips,
                             const std::string& name = "model") {
        auto* anim = engine::GameObject::Create(name)->AddComponent<engine::Animation>();
        for (const auto& [clip, length, mode] : clips) anim->AddClip(clip, length, mode);
        return anim;
    }

    engine::Player player;
    engine::LogCapture log;
};

}  // namespace scenetest
