/*
 * Loads the tables and the config at once, then leaves the rest to a coroutine that awaits the
 * resources, loads CRI and starts Lua, with a frame's pause between these steps. With localisation
 * enabled, the coroutine starts only from that manager's callback.
 */
#include "client/core/app/GameManager.h"

#include "client/core/app/ClientServices.h"
#include "client/core/data/ExcelManager.h"
#include "client/core/data/I18NManager.h"
#include "client/core/data/LocalSettings.h"
#include "client/core/data/StringMap.h"
#include "client/core/log/DIDid.h"
#include "client/core/lua/LuaScriptManager.h"

namespace ROZazuvi {

void GameManager::Init() {
    if (bInitialized) return;
    StringMapManager::Instance().Init();
    ExcelManager::Instance().Init();
    if (!mGameConfig) mGameConfig = std::make_shared<LocalSettings>(kGameConfigPath);
    auto run = [] {
        // A failure ends the sequence with its cause in the log: the scripts never start, a start-up
        // that failed for good.
        RunAsync(GameManager::InstancePtr()).onCompleted([](const engine::Task<>& t) {
            if (auto e = t.exception()) {
                DIDid::Exception(e);
                LuaScriptManager::Instance().FailStart(engine::describeException(e));
            }
        });
    };
    if (I18NManager::Enable)
        I18NManager::Instance().Init([run](bool) { run(); });
    else
        run();
}

engine::Task<> GameManager::RunAsync(std::shared_ptr<GameManager> self) {
    co_await ClientServices::current().ResourceInit();
    co_await engine::nextFrameAsync();
    ClientServices::current().LoadCRI();
    co_await engine::nextFrameAsync();
    LuaScriptManager::Instance().LuaStart();
    // Set last, so Initialized() stays false while loading runs and after a step that threw.
    self->bInitialized = true;
}

void GameManager::OnRelease() {
    // Drops only the manager's share; other holders keep their settings alive.
    mGameConfig.reset();
    bInitialized = false;
}

}  // namespace ROZazuvi
