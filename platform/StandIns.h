#pragma once
// Installs every platform stand-in in one go: the player's activity, the publisher SDK, the
// app-update SDK (all registered with the Android bridge), the analytics output and, when the settings
// have one, the adaptive-performance service.
//
//   std::string error;
//   auto settings = path.empty() ? platform::PlatformSettings{} : platform::PlatformSettings::load(path,
//   error); platform::installStandIns(*settings);
#include <memory>
#include <optional>

#include "platform/AppUpdateSdk.h"
#include "platform/PlatformSettings.h"
#include "platform/PublisherSdk.h"

namespace platform {

inline constexpr const char* kApplicationClass = "android.app.Application";

// Replaces what an earlier call installed. Call it after the engine's player has been made: the
// analytics file goes to <persistent data>/platform/analytics.jsonl and what the activity hands to the
// crash-reporting SDK ("initBugly", "buglyReportError", "setBuglyUserId") to
// <persistent data>/platform/crash_reports.jsonl (nowhere without a data folder).
void installStandIns(const PlatformSettings& settings);
// The device's identity texts as the settings give them (the others back to the engine's defaults),
// and the clipboard's text when the settings give one.
void applyDeviceSettings(const PlatformSettings::Device& device);
// Unregisters the stand-ins, waits for their threads and forgets the analytics trackers.
void removeStandIns();

// What is installed now (null / empty when nothing is).
std::shared_ptr<PublisherSdkStandIn> publisherSdk();
std::shared_ptr<AppUpdateStandIn> appUpdateSdk();
std::optional<PlatformSettings> installedSettings();

// The analytics device id kept in a data folder: read from <data>/platform/analytics_device_id,
// or made and stored there the first time.
std::string persistentDeviceId(const std::string& dataFolder);

}  // namespace platform
