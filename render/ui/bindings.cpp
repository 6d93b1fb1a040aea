// What scripts see of the interface helpers: the safe-area reporter through its component singleton
// (its report itself reaches the scripts as the call "Game.OnScreenAdaptation").
#include "client/core/lua/SingletonBindings.h"
#include "engine/lua/Bind.h"
#include "render/ui/ScreenSafeArea.h"

namespace lua = engine::lua;
using ROZazuvi::ScreenSafeArea;

FISH_LUA_BINDINGS(RenderUi) {
    ROZazuvi::bindComponentSingleton(r.beginClass<ScreenSafeArea, engine::Behaviour>("ScreenSafeArea"));
}
