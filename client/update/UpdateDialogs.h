#pragma once
// The stops of the update flow: a dialog on the start panel that waits for the confirm button, and
// for each a fallback once the panel is gone. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/async/Task.h"

namespace ROZazuvi::UpdateDialogs {

inline constexpr const char* kStorageFull = "手机存储空间不足，请清理后重试";
inline constexpr const char* kExtractFailed = "本地资源导出失败，请重启客户端后重试";
inline constexpr const char* kDamagedRepair = "检查到本地资源已损坏，准备启动修复流程...";
inline constexpr const char* kRepairDone = "修复完成，请您重启客户端";

// The server cannot be reached: the global text "NO_NETWORK"; without a panel the game quits.
engine::Task<> ShowConnectFail();
// Storage is full; without a panel the loading screen is paused with the text as its prompt.
engine::Task<> ShowDiskSpaceInsufficientPrompt();
// Unpacking failed for `failedCount` packages; confirm restarts the application.
engine::Task<> ShowExtractPackagesFailedPrompt(int32_t failedCount);
// The saved version file is damaged: the running scripts' repair, else two dialogs around
// `clearAllPackages` and a restart.
engine::Task<> ShowVersionJsonInvalidPrompt(std::function<void()> clearAllPackages);
// The package check failed for `cause` (a damaged built-in or saved file, a record that cannot be
// written): the same repair, its first dialog naming the cause.
engine::Task<> ShowStartFailedPrompt(std::string cause, std::function<void()> clearAllPackages);

}  // namespace ROZazuvi::UpdateDialogs
