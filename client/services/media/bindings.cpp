// What scripts see of the media services: the audio controller's package and cue-sheet loads and the
// web-view pages, both through their component singletons.
#include <functional>
#include <string>

#include "client/core/lua/SingletonBindings.h"
#include "client/services/media/CriAudioCtrl.h"
#include "client/services/media/WViewManager.h"
#include "engine/core/Math.h"
#include "engine/lua/Bind.h"

namespace lua = engine::lua;
using Fishing::WView::WViewManager;
using ROZazuvi::CriAudioCtrl;

FISH_LUA_BINDINGS(Media) {
    ROZazuvi::bindComponentSingleton(r.beginClass<CriAudioCtrl, engine::Behaviour>("CriAudioCtrl"))
        .method("LoadCRIPackage", &CriAudioCtrl::LoadCRIPackage, lua::defaults(std::function<void()>()))
        .method("LoadCueSheet", &CriAudioCtrl::LoadCueSheet)
        .method("UnloadCueSheet", &CriAudioCtrl::UnloadCueSheet);

    using Framed = void (WViewManager::*)(const std::string&, const engine::Rect&);
    using FramedXYWH = void (WViewManager::*)(const std::string&, float, float, float, float);
    ROZazuvi::bindComponentSingleton(r.beginClass<WViewManager, engine::Behaviour>("WViewManager"))
        .method("LoadAndSetFrame", static_cast<Framed>(&WViewManager::LoadAndSetFrame))
        .method("LoadAndSetFrame", static_cast<FramedXYWH>(&WViewManager::LoadAndSetFrame))
        .method("LoadFullScreen", &WViewManager::LoadFullScreen)
        .method("Close", &WViewManager::Close);
}
