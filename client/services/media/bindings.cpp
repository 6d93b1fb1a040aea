// What scripts see of the media services: the audio controller's package and cue-sheet loads, the
// interface's video players and the web-view pages, all through their component singletons. The
// video players themselves stay unbound: scripts get one only as an object handle.
#include <functional>
#include <string>

#include "client/core/lua/SingletonBindings.h"
#include "client/services/media/CriAudioCtrl.h"
#include "client/services/media/QKUVideoManager.h"
#include "client/services/media/RTCManager.h"
#include "client/services/media/WViewManager.h"
#include "engine/core/Math.h"
#include "engine/lua/Bind.h"
#include "engine/lua/PathText.h"

namespace lua = engine::lua;
using Fishing::WView::WViewManager;
using ROZazuvi::CriAudioCtrl;
using ROZazuvi::QKUVideoManager;
using ROZazuvi::RTCManager;
using ROZazuvi::VideoEventType;

// The strings are the names scripts use, so a C++ member can be renamed as long as its string here
// stays the same; a changed string breaks the scripts that call it.
FISH_LUA_BINDINGS(Media) {
    // The loads go through lambdas so that their path argument arrives as lua::PathText. The
    // default makes onCompleted optional: a script that leaves it out passes an empty
    // std::function on to LoadCRIPackage.
    ROZazuvi::bindComponentSingleton(r.beginClass<CriAudioCtrl, engine::Behaviour>("CriAudioCtrl"))
        .method(
            "LoadCRIPackage",
            [](CriAudioCtrl& c, const lua::PathText& package, std::function<void()> onCompleted) {
                // The result goes back to the script, while the LoadCueSheet lambda returns
                // nothing.
                return c.LoadCRIPackage(package, std::move(onCompleted));
            },
            lua::defaults(std::function<void()>()))
        .method("LoadCueSheet", [](CriAudioCtrl& c, const lua::PathText& name) { c.LoadCueSheet(name); })
        .method("UnloadCueSheet", &CriAudioCtrl::UnloadCueSheet);

    // Scripts see only the enumerators listed here, so a new VideoEventType value needs its own
    // entry.
    r.enumeration<VideoEventType>("VideoEventType", {{"Started", VideoEventType::Started},
                                                     {"End", VideoEventType::End},
                                                     {"Loop", VideoEventType::Loop},
                                                     {"Error", VideoEventType::Error}});
    // GetPlayerByID is wrapped to return the player as an engine::Behaviour pointer. Binding the
    // member directly would put the player's own type, which has no binding, into the script
    // signature.
    ROZazuvi::bindComponentSingleton(r.beginClass<QKUVideoManager, engine::Behaviour>("QKUVideoManager"))
        .method("GetUnuseID", &QKUVideoManager::GetUnuseID)
        .method("SetupPlayer", &QKUVideoManager::SetupPlayer)
        .method("OpenVideo", &QKUVideoManager::OpenVideo)
        .method("ChangeVolume", &QKUVideoManager::ChangeVolume)
        .method("PauseAllPlayback", &QKUVideoManager::PauseAllPlayback)
        .method("ResumeAllPlayback", &QKUVideoManager::ResumeAllPlayback)
        .method("StopAllPlayback", &QKUVideoManager::StopAllPlayback)
        .method("PausePlayback", &QKUVideoManager::PausePlayback)
        .method("ResumePlayback", &QKUVideoManager::ResumePlayback)
        .method("StopPlayback", &QKUVideoManager::StopPlayback)
        .method("GetPlayerByID",
                [](const QKUVideoManager& m, int id) -> engine::Behaviour* { return m.GetPlayerByID(id); });

    using Framed = void (WViewManager::*)(const std::string&, const engine::Rect&);
    using FramedXYWH = void (WViewManager::*)(const std::string&, float, float, float, float);
    // Both overloads share one script name, so a script may pass either a Rect or four floats
    // after the string. The casts are needed because the address of an overloaded member is
    // ambiguous without a target type.
    ROZazuvi::bindComponentSingleton(r.beginClass<WViewManager, engine::Behaviour>("WViewManager"))
        .method("LoadAndSetFrame", static_cast<Framed>(&WViewManager::LoadAndSetFrame))
        .method("LoadAndSetFrame", static_cast<FramedXYWH>(&WViewManager::LoadAndSetFrame))
        .method("LoadFullScreen", &WViewManager::LoadFullScreen)
        .method("Close", &WViewManager::Close);

    // These are bound as plain member pointers, so a changed parameter list in RTCManager changes
    // what scripts must pass.
    ROZazuvi::bindComponentSingleton(r.beginClass<RTCManager, engine::Behaviour>("RTCManager"))
        .method("JoinChannel", &RTCManager::JoinChannel)
        .method("SetToken", &RTCManager::SetToken)
        .method("SetupRemoteView", &RTCManager::SetupRemoteView)
        .method("LeaveChannel", &RTCManager::LeaveChannel)
        .method("MuteRemoteAudio", &RTCManager::MuteRemoteAudio)
        .method("ToggleRtcStats", &RTCManager::ToggleRtcStats);
}
