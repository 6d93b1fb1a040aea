// What scripts see of the client core: the logger facade, the application root, the start panel, the
// launch sequence with its settings, and the global texts.
#include "client/core/app/DOZuvora.h"
#include "client/core/app/GameManager.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/ExcelUtils.h"
#include "client/core/data/LocalSettings.h"
#include "client/core/data/StringMap.h"
#include "client/core/input/QKTouchSource.h"
#include "client/core/log/DIDid.h"
#include "client/core/log/GuiConsole.h"
#include "engine/lua/Bind.h"

namespace lua = engine::lua;

// Each quoted name is part of the script interface. The compiler checks the member pointers beside
// them but not the strings, so a renamed C++ member can keep its old script name, while a changed
// string breaks the scripts that use it.
FISH_LUA_BINDINGS(Core) {
    r.beginClass<ROZazuvi::LuaLog>("LuaLog")
        .staticFunction("Log", &ROZazuvi::LuaLog::Log)
        .staticFunction("Debug", &ROZazuvi::LuaLog::Debug)
        .staticFunction("Warning", &ROZazuvi::LuaLog::Warning)
        .staticFunction("Error", &ROZazuvi::LuaLog::Error)
        .staticFunction("Exception", &ROZazuvi::LuaLog::Exception)
        .staticFunction("EnableDebug", &ROZazuvi::LuaLog::EnableDebug);

    // The switches are bound as data members, with no setter in between, so C++ code is not told
    // when a script changes one. ClearLog has an empty body, so calling it has no effect.
    r.beginClass<ROZazuvi::GuiConsole, engine::Behaviour>("GuiConsole")
        .staticProperty("Instance", [] { return ROZazuvi::GuiConsole::Instance(); })
        .field("Enable", &ROZazuvi::GuiConsole::Enable)
        .field("Enable_LOG", &ROZazuvi::GuiConsole::Enable_LOG)
        .field("Enable_ERROR", &ROZazuvi::GuiConsole::Enable_ERROR)
        .field("IsVisible", &ROZazuvi::GuiConsole::IsVisible)
        .method("ClearLog", &ROZazuvi::GuiConsole::ClearLog);

    // Instance is a lambda so that the object is looked up when a script asks for it, not once
    // when the bindings are registered. The other entries name the members directly, so their C++
    // parameter lists are what scripts have to supply.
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

    // CurProgress is given a getter alone, so this binding offers scripts no way to set the
    // progress.
    r.beginClass<ROZazuvi::StartPanel, engine::Behaviour>("StartPanel")
        .staticProperty("Instance", [] { return ROZazuvi::StartPanel::Instance(); })
        .staticFunction("ReleaseInstance", [] { ROZazuvi::StartPanel::ReleaseInstance(); })
        .method("Dismiss", &ROZazuvi::StartPanel::Dismiss)
        .property("CurProgress", &ROZazuvi::StartPanel::CurProgress);

    // Position and Delta are flattened into plain numbers: a touch at (120, 45) that moved by (3,
    // -2) reads as x 120, y 45, deltaX 3 and deltaY -2. Phase and Gesture arrive as the
    // enumerators' integer values, so reordering those enums changes what scripts compare against.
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

    // Get turns a missing key into "", so a script cannot tell it from a key stored with an empty
    // value. The lambdas for Modify and Save return nothing, so a script gets no result from
    // either.
    r.beginClass<ROZazuvi::LocalSettings>("LocalSettings")
        .method("Get",
                [](ROZazuvi::LocalSettings& s, const std::string& key) { return s.Get(key).value_or(""); })
        .method("Modify", [](ROZazuvi::LocalSettings& s, const std::string& key,
                             const std::string& value) { s.Modify(key, value); })
        .method("Remove", &ROZazuvi::LocalSettings::Remove)
        .method("Save", [](ROZazuvi::LocalSettings& s) { s.Save(); })
        .property("Count", &ROZazuvi::LocalSettings::Count);

    // Instance() yields a reference here, so its address is taken to hand scripts a pointer.
    // FxLevel is the one property in this block with a setter, and script writes go through
    // SetFxLevel.
    r.beginClass<ROZazuvi::GameManager>("GameManager")
        .staticProperty("Instance", [] { return &ROZazuvi::GameManager::Instance(); })
        .property("GameConfig", &ROZazuvi::GameManager::GameConfig)
        .property("FxLevel", &ROZazuvi::GameManager::FxLevel, &ROZazuvi::GameManager::SetFxLevel);

    // Both lambdas take just the key, which fixes a one-argument form for scripts.
    r.beginClass<ROZazuvi::StringMapManager>("StringMapManager")
        .staticFunction("GetString",
                        [](const std::string& key) { return ROZazuvi::StringMapManager::GetString(key); })
        .staticFunction("GetTextString", [](const std::string& key) {
            return ROZazuvi::StringMapManager::GetTextString(key);
        });

    // A row is exposed through getters on a const reference, so these bindings give scripts no way
    // to change the table data.
    r.beginClass<ROZazuvi::CRICPK>("CRICPK")
        .property("id", [](const ROZazuvi::CRICPK& row) { return row.id; })
        .property("desc", [](const ROZazuvi::CRICPK& row) { return row.desc; })
        .property("cpkName", [](const ROZazuvi::CRICPK& row) { return row.cpkName; })
        .property("package", [](const ROZazuvi::CRICPK& row) { return row.package; });
    r.beginClass<ROZazuvi::ExcelUtils>("ExcelUtils")
        .staticFunction("GetCRICPKByID", &ROZazuvi::ExcelUtils::GetCRICPKByID);
}
