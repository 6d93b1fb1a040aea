#include "client/update/UpdateDialogs.h"

#include <memory>

#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/StringMap.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/core/lua/LuaScriptManager.h"
#include "engine/async/Threading.h"
#include "engine/device/Application.h"

namespace ROZazuvi::UpdateDialogs {

namespace {

using Mode = StartPanel::DialogData::UpdateMode;

// The wait of one dialog. When the dialog can no longer be confirmed (another dialog took its place,
// or the panel went) the wait ends as cancelled at the next turn of the main thread, so that its
// caller does not wait for ever.
struct ConfirmWait {
    std::shared_ptr<engine::Task<>::State> state = std::make_shared<engine::Task<>::State>();
    ConfirmWait() = default;
    ConfirmWait(const ConfirmWait&) = delete;
    ConfirmWait& operator=(const ConfirmWait&) = delete;
    ~ConfirmWait() {
        if (state->done()) return;
        engine::MainThreadQueue::post([s = state] {
            if (s->done()) return;
            s->setError(std::make_exception_ptr(
                engine::OperationCanceledException("the dialog was closed without a confirm")));
            s->finish();
        });
    }
};

// Opens a confirm-only dialog and completes once it is confirmed (after `onConfirmed`, if any);
// a second confirm changes nothing.
engine::Task<> confirmDialog(StartPanel& panel, std::string name, std::string content,
                             std::function<void()> onConfirmed = {}) {
    // Once the application quits no one can confirm: a dialog asked for then ends as cancelled.
    if (engine::Application::quitting())
        return engine::Task<>::fromException(
            std::make_exception_ptr(engine::OperationCanceledException("the application is quitting")));
    auto wait = std::make_shared<ConfirmWait>();
    DIDid::Error("update dialog " + name + ": " + content);
    StartPanel::DialogData dialog;
    dialog.name = std::move(name);
    dialog.content = std::move(content);
    dialog.showMode = Mode::Confirm;
    dialog.autoClose = true;
    dialog.onConfirm = [wait, onConfirmed] {
        auto& confirmed = wait->state;
        if (confirmed->done()) return;
        if (onConfirmed) {
            try {
                onConfirmed();
            } catch (...) {
                DIDid::Exception(std::current_exception());
            }
        }
        confirmed->setValue({});
        confirmed->finish();
    };
    engine::Task<> confirmed(wait->state);
    // The application going ends the wait as cancelled there and then, while the steps that wait
    // still have their objects; once it has gone nothing would resume them.
    const int quitting = engine::Application::addQuitting([weak = std::weak_ptr(wait->state)] {
        auto state = weak.lock();
        if (!state || state->done()) return;
        state->setError(
            std::make_exception_ptr(engine::OperationCanceledException("the application is quitting")));
        state->finish();
    });
    confirmed.onCompleted(
        [quitting](const engine::Task<>&) { engine::Application::removeHandler(quitting); });
    panel.OpenDialog(std::move(dialog));
    return confirmed;
}

void pauseWithPrompt(const std::string& text) {
    auto& bus = EventManager::Instance();
    bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, true);
    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT, text);
}

// True when the running scripts took the repair over.
bool scriptsRepair() {
    if (!LuaScriptManager::HasInstance() || !LuaScriptManager::Instance().bInitedLua()) return false;
    try {
        LuaScriptManager::Instance().Call("LResModule.ShowVersionJsonDamagedThenRepairOnConfirm");
        return true;
    } catch (...) {
        DIDid::Exception(std::current_exception());
        return false;
    }
}

}  // namespace

engine::Task<> ShowConnectFail() {
    DIDid::Debug("OnConnectFail, pop dialog to restart check version!");
    StartPanel* panel = StartPanel::Instance();
    if (!panel) {
        DIDid::Error(
            "VersionManager Fatal Error, connect retry fail, and pop dialog fail, GLaunchSplash is null!");
        if (auto& exit = ClientServices::current().ExitGame) exit();
        co_return;
    }
    co_await confirmDialog(*panel, "connect-fail", StringMapManager::GetString("NO_NETWORK"));
}

engine::Task<> ShowDiskSpaceInsufficientPrompt() {
    StartPanel* panel = StartPanel::Instance();
    if (!panel) {
        DIDid::Error(kStorageFull);
        pauseWithPrompt(kStorageFull);
        co_return;
    }
    co_await confirmDialog(*panel, "storage", kStorageFull);
}

engine::Task<> ShowExtractPackagesFailedPrompt(int32_t failedCount) {
    DIDid::Error("ExtractPackages failed, failedPackageCount=" + std::to_string(failedCount));
    StartPanel* panel = StartPanel::Instance();
    if (!panel) {
        pauseWithPrompt(kExtractFailed);
        co_return;
    }
    co_await confirmDialog(*panel, "extract-failed", kExtractFailed, &Utility::RestartApp);
}

namespace {

// The two-step repair: the damaged-files dialog, the clean-up, the restart dialog.
engine::Task<> repairDialogs(std::string content, std::function<void()> clearAllPackages) {
    if (scriptsRepair()) co_return;
    StartPanel* panel = StartPanel::Instance();
    if (!panel) {
        DIDid::Error("ShowVersionJsonInvalidPrompt: StartPanel is null, cannot show two-step repair UI.");
        pauseWithPrompt(content);
        co_return;
    }
    co_await confirmDialog(*panel, "repair", content);
    try {
        if (clearAllPackages) clearAllPackages();
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
    // The panel may have gone while the first dialog waited.
    panel = StartPanel::Instance();
    if (!panel) {
        Utility::RestartApp();
        co_return;
    }
    co_await confirmDialog(*panel, "repair-done", kRepairDone, &Utility::RestartApp);
}

}  // namespace

engine::Task<> ShowVersionJsonInvalidPrompt(std::function<void()> clearAllPackages) {
    DIDid::Error("version.json is empty or invalid.");
    return repairDialogs(kDamagedRepair, std::move(clearAllPackages));
}

engine::Task<> ShowStartFailedPrompt(std::string cause, std::function<void()> clearAllPackages) {
    DIDid::Error("ResPackageManager.Start failed: " + cause);
    return repairDialogs(std::string(kDamagedRepair) + "\n" + cause, std::move(clearAllPackages));
}

}  // namespace ROZazuvi::UpdateDialogs
