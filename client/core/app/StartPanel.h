#pragma once
// The loading screen of the second scene: progress bar with tip line and download counter, the
// update dialog and two privacy windows. Listens on the event bus for start-up's progress traffic.
#include <functional>
#include <string>

#include "client/core/helpers/Singleton.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/ui/UI.h"

namespace ROZazuvi {

class StartPanel : public MonoSingleton<StartPanel> {
public:
    struct DialogData {
        enum class UpdateMode : int32_t { Confirm = 0, ConfirmCancel = 1, ForceUpdate = 2 };
        std::string content;
        bool autoClose = true;
        UpdateMode showMode = UpdateMode::ConfirmCancel;
        std::function<void()> onConfirm;
        std::function<void()> onCancel;
        std::string updatePic;
        // What the dialog is for ("connect-fail", "storage", ...), for the log.
        std::string name;
    };

    static constexpr float kDialogShownX = -66, kDialogHiddenX = 10000, kDialogY = 66;

    // Interface references, as the scene sets them.
    engine::Ref<engine::ui::RawImage> SplashImg;
    engine::Ref<engine::ui::Slider> Slider;
    engine::Ref<engine::ui::Text> Tips, DownloadTips;
    engine::Ref<engine::ui::Button> UpdateButton, CancelButton, OnlyUpdateButton, ConfirmButton;
    engine::Ref<engine::ui::Text> UpdateTipsText;
    engine::Ref<engine::Transform> UpdateContainer;
    engine::Ref<engine::ui::Text> PrivacyText, PrivacyText2;
    engine::Ref<engine::GameObject> PrivacyWindow, PrivacyWindow2;
    engine::Ref<engine::ui::Button> AgreeButton, RefuseButton, Agree2Button, Refuse2Button;

    // Total size of the pending downloads, set before downloading.
    int DownloadSize = 0;

    // Makes the panel's object tree in the active scene, references set, and returns the panel.
    static StartPanel* Build();

    void Dismiss();
    void OpenDialog(DialogData data);
    void ShowPrivace(std::function<void()> onAgree, std::function<void()> onRefuse);
    void SetOnPrivacy(bool on) { mIsOnPrivacy = on; }
    void ShowProgress();
    engine::Routine LaunchLogin();

    float CurProgress() const { return mCurProgress; }
    bool IsOnDialog() const { return mIsOnDialog; }
    // The dialog open or last opened.
    const DialogData& Dialog() const { return mDialogData; }
    bool IsOnPausing() const { return mIsOnPausing; }
    bool IsOnPrivacy() const { return mIsOnPrivacy; }
    bool IsExporting() const { return mIsExporting; }
    bool IsDownloading() const { return mIsDownloading; }

    // Event handlers (public so that the bus can bind them).
    void OnLoadingTips(std::string text);
    void OnLoadingProgress(float progress, bool exporting, bool downloading);
    void OnResetProgress();
    void OnPasueProgress(bool pause);

protected:
    void onEnable() override;
    void update() override;
    void onDestroy() override;

private:
    void OnUpdateOKClick();
    void OnUpdateCancelClick();
    void OnClickAgreePrivacyBtn();
    void OnClickRefusePrivacyBtn();
    void OnClickRefusePrivacyBtn2();
    void showProgressValue();
    void setDialogShown(bool shown);
    void setCounter(const std::string& text);

    bool mRegistered = false;
    bool mIsOnPrivacy = false;
    std::function<void()> onPrivaceAgreeCallback, onPrivaceRefuseCallback;
    bool mIsExporting = false, mIsDownloading = false;
    bool mIsOnDialog = false;
    bool mIsOnPausing = true;
    float mCurProgress = 0;
    float mBeforeProgress = 0;
    DialogData mDialogData;
    bool mToUnload = false;
};

}  // namespace ROZazuvi
