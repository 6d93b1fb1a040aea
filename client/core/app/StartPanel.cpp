/*
 * Drives the loading bar from two sides: event handlers set it from reported progress, and the
 * per-frame update creeps it towards 100 while no dialog, pause, privacy window, export or
 * download holds it. Build makes the object tree and wakes it, and on waking the panel attaches
 * its bus handlers and button listeners once. The dialog and privacy windows keep their callbacks
 * in the panel, and the button handlers run them. Dismiss releases the panel and logs in only once
 * the bar is full; until then it leaves a flag that update acts on.
 */
#include "client/core/app/StartPanel.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"
#include "client/core/data/StringMap.h"
#include "engine/core/GameObject.h"

namespace ROZazuvi {

namespace {
using engine::GameObject;
namespace ui = engine::ui;

template <class T>
T* child(GameObject* parent, const std::string& name) {
    auto* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go->AddComponent<T>();
}
GameObject* childObject(GameObject* parent, const std::string& name) {
    auto* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}
void show(const engine::Ref<ui::Button>& b, bool on) {
    if (b) b->gameObject()->SetActive(on);
}
}  // namespace

StartPanel* StartPanel::Build() {
    auto* root = GameObject::Create("StartPanel");
    // Keeps onEnable from running inside AddComponent, when the references below would still be
    // null and bind would skip the buttons.
    root->SetActive(false);  // references first, then the panel wakes up
    auto* panel = root->AddComponent<StartPanel>();
    panel->SplashImg = child<ui::RawImage>(root, "SplashImg");
    panel->Slider = child<ui::Slider>(root, "Slider");
    panel->Slider->minValue = 0;
    panel->Slider->maxValue = 100;
    panel->Tips = child<ui::Text>(root, "Tips");
    panel->DownloadTips = child<ui::Text>(root, "DownloadTips");
    auto* dialog = childObject(root, "UpdateContainer");
    panel->UpdateContainer = dialog->transform();
    panel->UpdateTipsText = child<ui::Text>(dialog, "UpdateTipsText");
    panel->UpdateButton = child<ui::Button>(dialog, "UpdateButton");
    panel->CancelButton = child<ui::Button>(dialog, "CancelButton");
    panel->OnlyUpdateButton = child<ui::Button>(dialog, "OnlyUpdateButton");
    panel->ConfirmButton = child<ui::Button>(dialog, "ConfirmButton");
    auto* w1 = childObject(root, "PrivacyWindow");
    panel->PrivacyWindow = w1;
    panel->PrivacyText = child<ui::Text>(w1, "PrivacyText");
    panel->AgreeButton = child<ui::Button>(w1, "AgreeButton");
    panel->RefuseButton = child<ui::Button>(w1, "RefuseButton");
    w1->SetActive(false);
    auto* w2 = childObject(root, "PrivacyWindow2");
    panel->PrivacyWindow2 = w2;
    panel->PrivacyText2 = child<ui::Text>(w2, "PrivacyText2");
    panel->Agree2Button = child<ui::Button>(w2, "Agree2Button");
    panel->Refuse2Button = child<ui::Button>(w2, "Refuse2Button");
    w2->SetActive(false);
    // Last step on purpose: onEnable attaches listeners to the buttons set by now, and its
    // one-time guard means a reference set later never gets one.
    root->SetActive(true);
    return panel;
}

void StartPanel::onEnable() {
    // A panel that is disabled and enabled again must not subscribe twice, or each event and click
    // would be handled twice.
    if (mRegistered) return;
    mRegistered = true;
    auto& bus = EventManager::Instance();
    bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT,
                 EventHandler<std::string>::Bind(this, &StartPanel::OnLoadingTips));
    bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS,
                 EventHandler<float, bool, bool>::Bind(this, &StartPanel::OnLoadingProgress));
    bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET,
                 EventHandler<>::Bind(this, &StartPanel::OnResetProgress));
    bus.AddEvent(RIDizadAdiv::LOADING_PAUSE, EventHandler<bool>::Bind(this, &StartPanel::OnPasueProgress));

    // The listener holds a Ref and tests it at click time instead of trusting a raw this pointer.
    auto bind = [this](const engine::Ref<ui::Button>& b, void (StartPanel::*m)()) {
        if (b)
            b->onClick.AddListener([self = engine::Ref<StartPanel>(this), m] {
                if (self) (self.get()->*m)();
            });
    };
    // The three confirming buttons share one handler, as OpenDialog shows at most one of them at a
    // time.
    bind(UpdateButton, &StartPanel::OnUpdateOKClick);
    bind(OnlyUpdateButton, &StartPanel::OnUpdateOKClick);
    bind(ConfirmButton, &StartPanel::OnUpdateOKClick);
    bind(CancelButton, &StartPanel::OnUpdateCancelClick);
    bind(AgreeButton, &StartPanel::OnClickAgreePrivacyBtn);
    bind(Agree2Button, &StartPanel::OnClickAgreePrivacyBtn);
    bind(RefuseButton, &StartPanel::OnClickRefusePrivacyBtn);
    bind(Refuse2Button, &StartPanel::OnClickRefusePrivacyBtn2);

    if (Slider) Slider->setValue(0);
    if (Tips) Tips->text = StringMapManager::GetString("STARTUP_LOADING_TIPS");
    setCounter("");
    // Build gives the dialog no position, so this moves it out of view before first use.
    setDialogShown(false);
}

void StartPanel::onDestroy() {
    // Mirrors onEnable: each event needs the same signature and method here as there, or the bus
    // would keep a handler to a destroyed panel. Nothing is removed if the panel never registered
    // or the bus is gone.
    if (mRegistered && EventManager::HasInstance()) {
        auto& bus = EventManager::Instance();
        bus.DeleteEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT,
                        EventHandler<std::string>::Bind(this, &StartPanel::OnLoadingTips));
        bus.DeleteEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS,
                        EventHandler<float, bool, bool>::Bind(this, &StartPanel::OnLoadingProgress));
        bus.DeleteEvent(RIDizadAdiv::LOADING_PROGRASS_RESET,
                        EventHandler<>::Bind(this, &StartPanel::OnResetProgress));
        bus.DeleteEvent(RIDizadAdiv::LOADING_PAUSE,
                        EventHandler<bool>::Bind(this, &StartPanel::OnPasueProgress));
    }
    MonoSingleton<StartPanel>::onDestroy();
}

void StartPanel::update() {
    // mIsOnPausing starts true, so the bar stands still until a LOADING_PAUSE event with false
    // arrives or an export or download begins. These flags stop only the creeping;
    // OnLoadingProgress still moves the bar.
    if (mIsOnDialog || mIsOnPausing || mIsOnPrivacy || mIsExporting || mIsDownloading) return;
    if (mCurProgress < 100) {
        mCurProgress = std::min(100.0f, mCurProgress + 2);
        showProgressValue();
    }
    // Completes a Dismiss that came too early. Dismissed at 40, the bar needs 30 unheld frames at
    // 2 each, and the frame that reaches 100 also makes this call.
    if (mToUnload && mCurProgress >= 100) Dismiss();
}

void StartPanel::Dismiss() {
    // Set before the check so that an early call is remembered and update can repeat it.
    mToUnload = true;
    if (mCurProgress < 100) return;
    // Drops the dialog's callbacks and whatever they captured. The lines after ReleaseInstance use
    // no member, so they do not depend on the panel still being there.
    mDialogData = DialogData{};
    ReleaseInstance();
    ClientServices::current().QuickLogin();
    ClientServices::current().SetCallQuickLogin(true);
}

void StartPanel::OpenDialog(DialogData data) {
    mDialogData = std::move(data);
    using M = DialogData::UpdateMode;
    // ConfirmCancel, the default, pairs UpdateButton with CancelButton; the other two modes show a
    // single button and so offer no way to cancel.
    switch (mDialogData.showMode) {
        case M::Confirm:
            show(UpdateButton, false), show(CancelButton, false), show(OnlyUpdateButton, false),
                show(ConfirmButton, true);
            break;
        case M::ConfirmCancel:
            show(UpdateButton, true), show(CancelButton, true), show(OnlyUpdateButton, false),
                show(ConfirmButton, false);
            break;
        case M::ForceUpdate:
            show(UpdateButton, false), show(CancelButton, false), show(OnlyUpdateButton, true),
                show(ConfirmButton, false);
            break;
    }
    if (UpdateTipsText) UpdateTipsText->text = mDialogData.content;
    setDialogShown(true);
}

// Hides the dialog by moving it to x = 10000 rather than deactivating it. The flag changes with
// the position because update reads it to hold the bar.
void StartPanel::setDialogShown(bool shown) {
    mIsOnDialog = shown;
    if (UpdateContainer)
        UpdateContainer->setLocalPosition({shown ? kDialogShownX : kDialogHiddenX, kDialogY, 0});
}

void StartPanel::OnUpdateOKClick() {
    // Closes before the callback runs, since the callback may open the next dialog and a later
    // close would hide that one. Without autoClose the dialog stays up and keeps holding the bar.
    if (mDialogData.autoClose) setDialogShown(false);
    // Runs a copy: a callback that calls OpenDialog replaces mDialogData, which would destroy the
    // function while it is executing.
    if (auto fn = mDialogData.onConfirm) fn();
}

void StartPanel::OnUpdateCancelClick() {
    setDialogShown(false);
    if (auto fn = mDialogData.onCancel) fn();
}

void StartPanel::ShowPrivace(std::function<void()> onAgree, std::function<void()> onRefuse) {
    if (PrivacyText) PrivacyText->text = StringMapManager::GetTextString("PRIVACY_CONTENT");
    if (PrivacyWindow) PrivacyWindow->SetActive(true);
    // Holds the bar's creeping until the player agrees or refuses for the second time; the first
    // refusal leaves it set.
    mIsOnPrivacy = true;
    onPrivaceAgreeCallback = std::move(onAgree);
    onPrivaceRefuseCallback = std::move(onRefuse);
}

// Serves the agree buttons of both windows, so it closes both whichever was clicked.
void StartPanel::OnClickAgreePrivacyBtn() {
    mIsOnPrivacy = false;
    if (PrivacyWindow) PrivacyWindow->SetActive(false);
    if (PrivacyWindow2) PrivacyWindow2->SetActive(false);
    if (auto fn = onPrivaceAgreeCallback) fn();
}

// A first refusal is not final: it opens the second window over the first and runs no callback.
void StartPanel::OnClickRefusePrivacyBtn() {
    if (PrivacyText2) PrivacyText2->text = StringMapManager::GetTextString("PRIVACY_CONTENT2");
    if (PrivacyWindow2) PrivacyWindow2->SetActive(true);
}

void StartPanel::OnClickRefusePrivacyBtn2() {
    mIsOnPrivacy = false;
    if (PrivacyWindow) PrivacyWindow->SetActive(false);
    if (auto fn = onPrivaceRefuseCallback) fn();
}

// Restarts the bar from any value, whereas OnResetProgress acts only on a full one.
void StartPanel::ShowProgress() {
    if (Slider) Slider->gameObject()->SetActive(true);
    mCurProgress = 0;
    showProgressValue();
    setCounter("");
    mIsExporting = mIsDownloading = false;
}

engine::Routine StartPanel::LaunchLogin() {
    co_await engine::nextFrame();
    ClientServices::current().QuickLogin();
}

void StartPanel::OnLoadingTips(std::string text) {
    if (Tips) Tips->text = std::move(text);
}

// Exporting wins when both flags are set. On entering a phase the current bar value becomes its
// baseline, so the bar continues from there, and a pause is lifted. A call with neither flag
// ignores the progress value, ends the phase and lets update creep again.
void StartPanel::OnLoadingProgress(float progress, bool exporting, bool downloading) {
    if (exporting) {
        if (!mIsExporting) {
            mBeforeProgress = mCurProgress;
            mIsOnPausing = false;
            mIsExporting = true;
            mIsDownloading = false;
        }
        // An export adds at most half the bar for progress up to 100: from a baseline of 20,
        // progress 60 gives 20 + 30 = 50.
        mCurProgress = mBeforeProgress + progress * 0.5f;
    } else if (downloading) {
        if (!mIsDownloading) {
            mBeforeProgress = mCurProgress;
            mIsOnPausing = false;
            mIsDownloading = true;
            mIsExporting = false;
        }
        // Spreads the download over what is left of the bar, so 100 always lands on 100: from a
        // baseline of 50, progress 60 gives 50 + 0.5 * 60 = 80.
        mCurProgress = mBeforeProgress + (1 - mBeforeProgress / 100) * progress;
        // The counter rounds up and is capped at the total: size 37 at progress 50 gives
        // ceil(18.5), shown as "19/37". Progress above 100 blanks it.
        if (DownloadSize > 0) {
            if (progress > 100)
                setCounter("");
            else
                setCounter(fmt::format(
                    "{0}/{1}",
                    std::min(DownloadSize, static_cast<int>(std::ceil(progress / 100 * DownloadSize))),
                    DownloadSize));
        }
    } else {
        mIsExporting = mIsDownloading = false;
    }
    // An export that starts late can overshoot: a baseline of 80 plus 50 would be 130.
    mCurProgress = std::min(100.0f, mCurProgress);
    showProgressValue();
}

void StartPanel::OnResetProgress() {
    // A bar still under way is left alone, so a reset cannot throw it back in the middle of a
    // phase.
    if (mCurProgress < 100) return;
    mCurProgress = 0;
    showProgressValue();
    setCounter("");
    mIsExporting = mIsDownloading = false;
}

void StartPanel::OnPasueProgress(bool pause) {
    mIsOnPausing = pause;
}

void StartPanel::showProgressValue() {
    if (Slider) Slider->setValue(mCurProgress);
}

void StartPanel::setCounter(const std::string& text) {
    if (DownloadTips) DownloadTips->text = text;
}

}  // namespace ROZazuvi
