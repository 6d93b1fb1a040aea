// What scripts see of the client core: the logger facade, the application root, the start panel, the
// launch sequence with its settings, the global texts, and the transform and scene-object helpers as
// methods of the engine types they extend.
#include "client/core/app/DOZuvora.h"
#include "client/core/app/GameManager.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/ExcelUtils.h"
#include "client/core/data/LocalSettings.h"
#include "client/core/data/StringMap.h"
#include "client/core/helpers/GameObjectExtention.h"
#include "client/core/helpers/TransformExtention.h"
#include "client/core/input/QKTouchSource.h"
#include "client/core/log/DIDid.h"
#include "client/core/log/GuiConsole.h"
#include "engine/lua/Bind.h"

namespace lua = engine::lua;
using engine::GameObject;
using engine::Transform;
using ROZazuvi::GameObjectExtention;
using ROZazuvi::TransformExtention;

namespace {
using TE = TransformExtention;
using GE = GameObjectExtention;
using XYZ = void (*)(Transform*, float, float, float, bool);
using Vec = void (*)(Transform*, const engine::Vector3&, bool);
using ScaleXYZ = void (*)(Transform*, float, float, float);
using ScaleVec = void (*)(Transform*, const engine::Vector3&);
using Getter = void (*)(Transform*, float&, float&, float&);
}  // namespace

FISH_LUA_BINDINGS(Core) {
    r.beginClass<ROZazuvi::LuaLog>("LuaLog")
        .staticFunction("Log", &ROZazuvi::LuaLog::Log)
        .staticFunction("Debug", &ROZazuvi::LuaLog::Debug)
        .staticFunction("Warning", &ROZazuvi::LuaLog::Warning)
        .staticFunction("Error", &ROZazuvi::LuaLog::Error)
        .staticFunction("Exception", &ROZazuvi::LuaLog::Exception)
        .staticFunction("EnableDebug", &ROZazuvi::LuaLog::EnableDebug);

    r.beginClass<ROZazuvi::GuiConsole, engine::Behaviour>("GuiConsole")
        .staticProperty("Instance", [] { return ROZazuvi::GuiConsole::Instance(); })
        .field("Enable", &ROZazuvi::GuiConsole::Enable)
        .field("Enable_LOG", &ROZazuvi::GuiConsole::Enable_LOG)
        .field("Enable_ERROR", &ROZazuvi::GuiConsole::Enable_ERROR)
        .field("IsVisible", &ROZazuvi::GuiConsole::IsVisible)
        .method("ClearLog", &ROZazuvi::GuiConsole::ClearLog);

    r.beginClass<ROZazuvi::DOZuvora, engine::Behaviour>("DOZuvora")
        .method("GetConsole", &ROZazuvi::DOZuvora::GetConsole)
        .staticProperty("Instance", [] { return ROZazuvi::DOZuvora::Instance(); })
        .staticFunction("ReleaseInstance", [] { ROZazuvi::DOZuvora::ReleaseInstance(); })
        .method("AddDelayTimeCall", &ROZazuvi::DOZuvora::AddDelayTimeCall)
        .method("AddDelayFrameCall", &ROZazuvi::DOZuvora::AddDelayFrameCall)
        .method("SetFPSLimit", &ROZazuvi::DOZuvora::SetFPSLimit)
        .method("SetQualityFPSLimit", &ROZazuvi::DOZuvora::SetQualityFPSLimit)
        .method("SetTestRoomPerformanceMode", &ROZazuvi::DOZuvora::SetTestRoomPerformanceMode)
        .method("ExitGame", &ROZazuvi::DOZuvora::ExitGame);

    r.beginClass<ROZazuvi::StartPanel, engine::Behaviour>("StartPanel")
        .staticProperty("Instance", [] { return ROZazuvi::StartPanel::Instance(); })
        .staticFunction("ReleaseInstance", [] { ROZazuvi::StartPanel::ReleaseInstance(); })
        .method("Dismiss", &ROZazuvi::StartPanel::Dismiss)
        .property("CurProgress", &ROZazuvi::StartPanel::CurProgress);

    r.beginClass<ROZazuvi::QKTouch>("QKTouch")
        .property("Index", [](const ROZazuvi::QKTouch& t) { return t.Index; })
        .property("x", [](const ROZazuvi::QKTouch& t) { return t.Position.x; })
        .property("y", [](const ROZazuvi::QKTouch& t) { return t.Position.y; })
        .property("deltaX", [](const ROZazuvi::QKTouch& t) { return t.Delta.x; })
        .property("deltaY", [](const ROZazuvi::QKTouch& t) { return t.Delta.y; })
        .property("Phase", [](const ROZazuvi::QKTouch& t) { return static_cast<int>(t.Phase); })
        .property("Gesture", [](const ROZazuvi::QKTouch& t) { return static_cast<int>(t.Gesture); });

    r.beginClass<ROZazuvi::QKTouchSource, engine::Behaviour>("QKTouchSource")
        .staticProperty("Instance", [] { return ROZazuvi::QKTouchSource::Instance(); })
        .field("Enable", &ROZazuvi::QKTouchSource::Enable)
        .field("EnableRemote", &ROZazuvi::QKTouchSource::EnableRemote);

    r.beginClass<ROZazuvi::LocalSettings>("LocalSettings")
        .method("Get",
                [](ROZazuvi::LocalSettings& s, const std::string& key) { return s.Get(key).value_or(""); })
        .method("Modify", [](ROZazuvi::LocalSettings& s, const std::string& key,
                             const std::string& value) { s.Modify(key, value); })
        .method("Remove", &ROZazuvi::LocalSettings::Remove)
        .method("Save", [](ROZazuvi::LocalSettings& s) { s.Save(); })
        .property("Count", &ROZazuvi::LocalSettings::Count);

    r.beginClass<ROZazuvi::GameManager>("GameManager")
        .staticProperty("Instance", [] { return &ROZazuvi::GameManager::Instance(); })
        .property("GameConfig", &ROZazuvi::GameManager::GameConfig)
        .property("FxLevel", &ROZazuvi::GameManager::FxLevel, &ROZazuvi::GameManager::SetFxLevel);

    r.beginClass<ROZazuvi::StringMapManager>("StringMapManager")
        .staticFunction("GetString",
                        [](const std::string& key) { return ROZazuvi::StringMapManager::GetString(key); })
        .staticFunction("GetTextString", [](const std::string& key) {
            return ROZazuvi::StringMapManager::GetTextString(key);
        });

    r.beginClass<ROZazuvi::CRICPK>("CRICPK")
        .property("id", [](const ROZazuvi::CRICPK& row) { return row.id; })
        .property("desc", [](const ROZazuvi::CRICPK& row) { return row.desc; })
        .property("cpkName", [](const ROZazuvi::CRICPK& row) { return row.cpkName; })
        .property("package", [](const ROZazuvi::CRICPK& row) { return row.package; });
    r.beginClass<ROZazuvi::ExcelUtils>("ExcelUtils")
        .staticFunction("GetCRICPKByID", &ROZazuvi::ExcelUtils::GetCRICPKByID);

    r.extend<Transform>()
        .method("FindChildByPath",
                [](Transform* t, const std::string& path) { return TE::FindChildByPath(t, path); })
        .method("GetChild", [](Transform* t, const std::string& name) { return TE::GetChild(t, name); })
        .method("GetFirstChild", &TE::GetFirstChild)
        .method("GetLastChild", &TE::GetLastChild)
        .method("GetParent", &TE::GetParent)
        .method("SetRoot", &TE::SetRoot)
        .method("SetActive", &TE::SetActive)
        .method("SetLayer", static_cast<void (*)(Transform*, int)>(&TE::SetLayer))
        .method("SetLayer", static_cast<void (*)(Transform*, const std::string&)>(&TE::SetLayer))
        .method("IsParent", &TE::IsParent, lua::defaults(true))
        .method("DestroyAllChildren", &TE::DestroyAllChildren, lua::defaults(false))
        .method("GetHierarchy", &TE::GetHierarchy, lua::defaults(true, std::string("\\")))
        .method("SetPosition", static_cast<XYZ>(&TE::SetPosition), lua::defaults(false))
        .method("SetPosition", static_cast<Vec>(&TE::SetPosition), lua::defaults(false))
        .method("AddPosition", static_cast<XYZ>(&TE::AddPosition), lua::defaults(false))
        .method("AddPosition", static_cast<Vec>(&TE::AddPosition), lua::defaults(false))
        .method("SetLocalPosition", static_cast<XYZ>(&TE::SetLocalPosition), lua::defaults(false))
        .method("SetLocalPosition", static_cast<Vec>(&TE::SetLocalPosition), lua::defaults(false))
        .method("AddLocalPosition", static_cast<XYZ>(&TE::AddLocalPosition), lua::defaults(false))
        .method("AddLocalPosition", static_cast<Vec>(&TE::AddLocalPosition), lua::defaults(false))
        .method("SetLocalScale", static_cast<ScaleXYZ>(&TE::SetLocalScale))
        .method("SetLocalScale", static_cast<ScaleVec>(&TE::SetLocalScale))
        .method("MulLocalScale", &TE::MulLocalScale)
        .method("SetScale", &TE::SetScale)
        .method("GetScale", &TE::GetScale)
        .method("ResetLocalIdentity", &TE::ResetLocalIdentity, lua::defaults(false))
        .method("GetPosition", static_cast<Getter>(&TE::GetPosition))
        .method("GetLocalPosition", static_cast<Getter>(&TE::GetLocalPosition))
        .method("GetLocalScale", static_cast<Getter>(&TE::GetLocalScale))
        .method("SetAngles", &TE::SetAngles)
        .method("SetLocalAngles", &TE::SetLocalAngles)
        .method("SetEulerAngles", &TE::SetEulerAngles)
        .method("GetAngles", static_cast<Getter>(&TE::GetAngles))
        .method("GetLocalAngles", static_cast<Getter>(&TE::GetLocalAngles))
        .method("GetEulerAngles", static_cast<Getter>(&TE::GetEulerAngles))
        .method("RotateSlerpTo", &TE::RotateSlerpTo);

    r.extend<GameObject>()
        .method("SetLayer", static_cast<void (*)(GameObject*, int)>(&GE::SetLayer))
        .method("SetLayer", static_cast<void (*)(GameObject*, const std::string&)>(&GE::SetLayer))
        .method("SetActiveSelf", &GE::SetActiveSelf, lua::defaults(true))
        .method("GetActive", &GE::GetActive)
        .method("SetRoot", &GE::SetRoot)
        .method("GetParent", &GE::GetParent)
        .method("SetParent", static_cast<void (*)(GameObject*, Transform*)>(&GE::SetParent))
        .method("SetParent", static_cast<void (*)(GameObject*, GameObject*)>(&GE::SetParent))
        .method("IsParent", &GE::IsParent, lua::defaults(true))
        .method("FindChild", [](GameObject* g, const std::string& path) { return GE::FindChild(g, path); })
        .method("GetChild", [](GameObject* g, const std::string& name) { return GE::GetChild(g, name); })
        .method("GetFirstChild", &GE::GetFirstChild)
        .method("GetLastChild", &GE::GetLastChild)
        .method("DestroyAllChildren", &GE::DestroyAllChildren, lua::defaults(false))
        .method("GetHierarchy", &GE::GetHierarchy, lua::defaults(true, std::string("\\")));
}
