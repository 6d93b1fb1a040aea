// What scripts see of the application room: the application root, the start panel and the launch
// sequence's settings.
#include "client/core/app/DOZuvora.h"
#include "client/core/app/GameManager.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/LocalSettings.h"
#include "client/core/log/GuiConsole.h"
#include "client/core/lua/SingletonBindings.h"
#include "engine/lua/Bind.h"

// The quoted names are what scripts call, so changing one breaks the scripts that use it even
// though the C++ still builds.
FISH_LUA_BINDINGS(CoreApp) {
    using namespace ROZazuvi;

    auto root = r.beginClass<DOZuvora, engine::Behaviour>("DOZuvora");
    bindComponentSingleton(root)
        .method("GetConsole", &DOZuvora::GetConsole)
        .method("AddDelayTimeCall", &DOZuvora::AddDelayTimeCall)
        .method("AddDelayFrameCall", &DOZuvora::AddDelayFrameCall)
        .method("SetFPSLimit", &DOZuvora::SetFPSLimit)
        .method("SetQualityFPSLimit", &DOZuvora::SetQualityFPSLimit)
        .method("SetTestRoomPerformanceMode", &DOZuvora::SetTestRoomPerformanceMode)
        .method("ExitGame", &DOZuvora::ExitGame);

    auto panel = r.beginClass<StartPanel, engine::Behaviour>("StartPanel");
    // Dismiss called from a script may not take effect at once: the panel stays until its bar
    // reaches 100.
    bindComponentSingleton(panel).method("Dismiss", &StartPanel::Dismiss);

    // Registered without the Behaviour base the other two name, hence the plain singleton helper.
    // GameConfig has no setter, so scripts can assign only FxLevel.
    auto game = r.beginClass<GameManager>("GameManager");
    bindPlainSingleton(game)
        .property("GameConfig", &GameManager::GameConfig)
        .property("FxLevel", &GameManager::FxLevel, &GameManager::SetFxLevel);
}
