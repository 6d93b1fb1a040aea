// What scripts see of the interface helpers: the safe-area reporter through its component singleton
// (its report itself reaches the scripts as the call "Game.OnScreenAdaptation"), and the model panel
// with the package call that builds it (objects come back as their own class).
#include "client/core/lua/SingletonBindings.h"
#include "engine/lua/Bind.h"
#include "engine/lua/Stack.h"
#include "engine/ui/UIPackage.h"
#include "render/ui/ModelPanelExtension.h"
#include "render/ui/ScreenSafeArea.h"

namespace lua = engine::lua;
using ROZazuvi::ModelPanelExtension;
using ROZazuvi::ScreenSafeArea;

namespace {
namespace ui = engine::ui;

// UIPackage.CreateObject(packageName, itemName): the item's object as its most derived bound class,
// nil when it cannot be made.
int createObject(lua_State* L) {
    const std::string pkg = luaL_checkstring(L, 1), item = luaL_checkstring(L, 2);
    std::shared_ptr<ui::GComponent> obj = ui::UIPackage::CreateObject(pkg, item);
    if (auto panel = std::dynamic_pointer_cast<ModelPanelExtension>(obj))
        lua::Stack<std::shared_ptr<ModelPanelExtension>>::push(L, panel);
    else if (obj)
        lua::Stack<std::shared_ptr<ui::GComponent>>::push(L, obj);
    else
        lua_pushnil(L);
    return 1;
}

// A listener of a panel, held with the panel so that a script may keep it.
std::shared_ptr<ui::EventListener> listenerOf(ModelPanelExtension& p,
                                              ui::EventListener ModelPanelExtension::*member) {
    auto self = std::dynamic_pointer_cast<ModelPanelExtension>(p.weak_from_this().lock());
    if (!self) return nullptr;
    return std::shared_ptr<ui::EventListener>(self, &(p.*member));
}
}  // namespace

FISH_LUA_BINDINGS(RenderUi) {
    ROZazuvi::bindComponentSingleton(r.beginClass<ScreenSafeArea, engine::Behaviour>("ScreenSafeArea"));

    r.beginClass<ui::UIPackage>("UIPackage").rawStaticFunction("CreateObject", createObject, 2, 2);
    using Panel = ModelPanelExtension;
    r.beginClass<Panel, ui::GComponent>("ModelPanelExtension")
        .staticVariable("antiAliasing", &Panel::antiAliasing)
        .staticVariable("UIModelLayer", &Panel::UIModelLayer)
        .method("SetModel", static_cast<void (Panel::*)(engine::GameObject*, float, float)>(&Panel::SetModel))
        .method("SetModel",
                static_cast<void (Panel::*)(const std::string&, engine::GameObject*, float, float)>(
                    &Panel::SetModel))
        .method("SetModel", static_cast<void (Panel::*)(float, float)>(&Panel::SetModel))
        .method("Flush", &Panel::Flush)
        .method("SetCameraPos", &Panel::SetCameraPos)
        .method("SetModelColorBlack", &Panel::SetModelColorBlack)
        .method("Dispose", &Panel::Dispose)
        .field("enableRotate", &Panel::enableRotate)
        .field("touchId", &Panel::touchId)
        .property("onChangeX", [](Panel& p) { return listenerOf(p, &Panel::onChangeX); })
        .property("onChangeY", [](Panel& p) { return listenerOf(p, &Panel::onChangeY); })
        .property("rootGo", [](const Panel& p) { return p.rootGo.get(); })
        .property("wrapper", [](const Panel& p) { return p.wrapper.get(); })
        .property("go", [](const Panel& p) { return p.go.get(); })
        .property("camera", [](const Panel& p) { return p.camera.get(); })
        .property("rt", [](const Panel& p) { return p.rt.get(); });
}
