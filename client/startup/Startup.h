#pragma once
// The composition root of the client: puts the real services of the subsystems above the core behind
// the start-up seam, registers the two scenes of the build, and applies the development overrides of
// the platform settings.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/PlatformSettings.h"

namespace ROZazuvi::startup {

// ClientServices backed by the SDK facade, the version check, the package manager and the rest;
// installs the Lua hooks too.
void installClientServices();

// The resource and scene managers behind the start-up seam, and the resource manager's own hooks
// into post-processing and audio (part of installClientServices).
void installResourceServices();

// The ways of the lower layers into Lua: the logger's call stack, the SDK's script calls and the
// touch relay, all through the Lua host.
void installLuaHooks();

// Build index 0: the splash scene with its launcher. Build index 1: the game scene with the start
// panel, the application root and the cameras of a game scene (a base camera with its stack, a
// stage camera drawing into a texture, an effect camera inserted two seconds in).
void registerBuildScenes();

// The platform settings' section of build-switch overrides.
inline constexpr const char* kBuildSwitchSection = "PackageDef";

// Applies {"PackageDef": {"DebugEnabled": bool, "LuaEnc": bool, ...}} from the platform settings;
// false with `error` for an unknown switch or a value of the wrong kind.
bool applyBuildSwitchOverrides(const nlohmann::json& settings, std::string& error);

// Points the update at the servers of the settings (the built-in hosts where none is named) and adds
// the named authority file to the trusted ones; false with `error` for a host that is not
// "name[:port]" or an authority file that cannot be read.
bool applyServerSettings(const platform::PlatformSettings::Servers& servers, std::string& error);

}  // namespace ROZazuvi::startup
