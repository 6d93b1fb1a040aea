#include "client/core/GameManager.h"

#include "client/core/ClientServices.h"
#include "client/core/DIDid.h"
#include "client/core/ExcelManager.h"
#include "client/core/I18NManager.h"
#include "client/core/LocalSettings.h"
#include "client/core/LuaScriptManager.h"
#include "client/core/StringMap.h"

namespace ROZazuvi {

void GameManager::Init() {
    if (bInitialized) return;
    StringMapManager::Instance().Init();
    ExcelManager::Instance().Init();
    if (!mGameConfig) mGameConfig = std::make_shared<LocalSettings>(kGameConfigPath);
    auto run = [] {
        // A failure ends the sequence with its cause in the log; the start panel keeps loading.
        GameManager::Instance().RunAsync().onCompleted([](const engine::Task<>& t) {
            if (auto e = t.exception()) DIDid::Exception(e);
        });
    };
    if (I18NManager::Enable)
        I18NManager::Instance().Init([run](bool) { run(); });
    else
        run();
}

engine::Task<> GameManager::RunAsync() {
    co_await ClientServices::current().ResourceInit();
    co_await engine::nextFrameAsync();
    ClientServices::current().LoadCRI();
    co_await engine::nextFrameAsync();
    LuaScriptManager::Instance().LuaStart();
    bInitialized = true;
}

void GameManager::OnRelease() {
    mGameConfig.reset();
    bInitialized = false;
}

}  // namespace ROZazuvi
