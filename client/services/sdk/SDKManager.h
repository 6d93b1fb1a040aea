#pragma once
// The one manager through which start-up, the version check and the scripts reach the publisher
// SDK and the services that hang off it: initialisation, privacy, login, analytics and the
// app-update SDK. Main thread only, except where a callback says otherwise.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "client/core/helpers/Singleton.h"
#include "client/services/sdk/ZOZADListener.h"
#include "engine/async/Task.h"
#include "engine/core/Routine.h"
#include "engine/lua/LuaState.h"
#include "platform/AndroidBridge.h"

namespace ROZazuvi {

class SDKManager : public Singleton<SDKManager>, public std::enable_shared_from_this<SDKManager> {
public:
    // Turns the SDK's callbacks into analytics events, retries and calls into the scripts.
    class SDKListener : public zozad::ZOZADListener {
    public:
        using zozad::ZOZADListener::onExitSuccess;
        using zozad::ZOZADListener::onInitFailed;
        using zozad::ZOZADListener::onInitSuccess;
        using zozad::ZOZADListener::onLoginFailed;
        using zozad::ZOZADListener::onLoginSuccess;
        using zozad::ZOZADListener::onLogoutSuccess;
        using zozad::ZOZADListener::onPayCancel;
        using zozad::ZOZADListener::onPaySuccess;
        using zozad::ZOZADListener::onSwitchAccountSuccess;

        // The player's answer to the privacy prompt; set by ShowPrivace.
        std::function<void()> OnPrivacyAgree;
        std::function<void()> OnPrivacyRefuse;

        void onPrivacyAgree() override;
        void onPrivacyRefuse() override;
        void onInitSuccess() override;
        void onInitFailed(const zozad::ErrorMsg& errMsg) override;
        void onLoginSuccess(const zozad::UserInfo& userInfo) override;
        void onLoginFailed(const zozad::ErrorMsg& errMsg) override;
        void onLogoutSuccess() override;
        void onSwitchAccountSuccess(const zozad::UserInfo& userInfo) override;
        void onPaySuccess(const zozad::Text& cpOrderId, const zozad::Text& orderId,
                          const zozad::Text& extraParam, const zozad::Text& msg) override;
        void onPayFail(const zozad::Text& cpOrderId, const zozad::Text& orderId,
                       const zozad::Text& extraParam) override;
        void onPayCancel(const zozad::Text& cpOrderId, const zozad::Text& orderId,
                         const zozad::Text& extraParam) override;
        void onSucceed(const zozad::Text& infos) override;
        void onFailed(const zozad::Text& message) override;
        void onExitSuccess() override;
        void onAccountRegister(const zozad::Text& userId, const zozad::Text& userName) override;
    };

    // The app-update SDK's callbacks run on the SDK's thread (not the main thread): a receiver that
    // touches the engine or Lua switches to the main thread itself. Each default writes the callback's
    // name and number to the engine's plain log.

    // The answer to LBQueryUpdate; 1 is a forced update that the SDK carries out itself.
    class IQueryUpdateCallback : public platform::JavaProxy {
    public:
        static constexpr const char* INTERFACE_NAME = "com.excelliance.lbsdk.IQueryUpdateCallback";
        IQueryUpdateCallback();
        virtual void onUpdateResult(int32_t result);
    };

    // The result of a full-resource download; the Android interface is named by its creator.
    class IDownloadFullResCallback : public platform::JavaProxy {
    public:
        explicit IDownloadFullResCallback(std::string interfaceName);
        virtual void onDownloadResult(int32_t result);
    };

    // How far the resource download has come (LBGetDownloadProportion).
    class IDownloadProportionCallback : public platform::JavaProxy {
    public:
        static constexpr const char* INTERFACE_NAME = "com.excelliance.lbsdk.IDownloadProportionCallback";
        IDownloadProportionCallback();
        virtual void onDownloadProportion(int32_t proportion);
    };

    // How the SDK reaches the scripts. The Lua host installs it; until then Lua counts as not started.
    struct LuaHooks {
        std::function<bool()> started;
        // Calls a global Lua function by dotted name with text arguments (null is nil).
        std::function<void(const std::string& function, const std::vector<zozad::Text>& args)> call;
    };
    static void SetLuaHooks(LuaHooks hooks);
    // Calls a global Lua function by name without arguments ("T:f" calls f as a method of the table
    // T) and gives its first result as a number. False when there is no such function; a Lua error,
    // or a result that is no finite number, throws. The Lua host installs it.
    using LuaNumberCall = std::function<bool(const std::string& function, double& result)>;
    static void SetLuaNumberCall(LuaNumberCall call);
    // What the Lua host's number call does on its state (none or closed: no function). The function's
    // reference lives only for the call, so it is released however the call ends.
    static bool CallLuaNumber(engine::lua::LuaState* state, const std::string& function, double& result);

    // Analytics property values: boolean, 32-bit float or text; a number read from a text is carried
    // as the double its text spells, so that ids above 2^24 reach the analytics exactly.
    using ThinkValue = std::variant<bool, float, std::string, double>;
    using ThinkProperties = std::map<std::string, ThinkValue>;

    static constexpr const char* CHANNEL_WITH_GAME_ID = "24";
    static constexpr const char* XX_GAME_ID_KEY = "XX_GAME_ID";

    SDKManager();

private:
    std::shared_ptr<SDKListener> _sdkLisnter;

public:
    // Set one frame after initialisation was requested.
    bool Initialized = false;
    static inline std::string ThinkAppID;
    // The analytics server when the platform settings name none.
    static constexpr const char* ThinkUrl = "https://analytics.fishclient.example";
    // Local seconds since 1970 when initialisation was requested; empty before.
    std::string ThinkStartID;
    std::string ThinkLoginID;
    std::string ThinkOtherSDKID;
    // The analytics clock runs on the game server's time.
    bool IsCalibrateTime = false;

    // Ignored once Initialized (the callback then never runs). The callback runs when the SDK
    // reports success, after analytics has been started.
    void InitSDK(std::function<void()> onCompleted);
    void ShowPrivace(std::function<void()> onAgree, std::function<void()> onRefuse);
    // Logs in at once after a successful initialisation, else one second of game time after it.
    void QuickLogin();
    void QuickLogout();
    // Accounts are deleted through the publisher's own pages: nothing to do here.
    void QuickDeleteAccount() {}
    void LoginInfo(const zozad::Text& content);
    // The SDK's own exit flow.
    void Exit();
    // Quits through the engine at once; the SDK is not asked.
    void ExitGame();
    void ShowCustomService();
    // Opens `url` with the system's handler for addresses; the other arguments are not used (the
    // package behind the address is checked by whatever opens it, not here).
    void QuickUpdateApp(const zozad::Text& msg, const std::string& url, const zozad::Text& versionCode,
                        const zozad::Text& md5);
    // Puts the text on the system clipboard.
    void Copy(const std::string& copyStr);
    void OnSDKInitSuccess();

    // Role reports and payment. A create time longer than ten characters keeps its first ten (a
    // millisecond stamp becomes seconds); the role's other members get the fixed defaults.
    void QuickCreatRole(const zozad::Text& serverName, const zozad::Text& serverID,
                        const zozad::Text& roleName, const zozad::Text& roleID,
                        const zozad::Text& createTime);
    void QuickEnterGame(const zozad::Text& serverName, const zozad::Text& serverID,
                        const zozad::Text& roleName, const zozad::Text& roleID,
                        const zozad::Text& roleBalance, const zozad::Text& vipLevel,
                        const zozad::Text& roleLevel, const zozad::Text& createTime);
    void QuickUpdateRoleInfo(const zozad::Text& serverName, const zozad::Text& serverID,
                             const zozad::Text& roleName, const zozad::Text& roleID,
                             const zozad::Text& roleBalance, const zozad::Text& vipLevel,
                             const zozad::Text& roleLevel, const zozad::Text& createTime);
    // `amount` and `price` in currency units; the order carries hundredths, truncated toward zero.
    void QuickPay(const zozad::Text& goodsID, const zozad::Text& goodsName, const zozad::Text& goodsDesc,
                  const zozad::Text& extparma, int32_t count, double amount, double price,
                  const zozad::Text& callbackUrl, const zozad::Text& cpOrderID, const zozad::Text& serverName,
                  const zozad::Text& serverID, const zozad::Text& roleName, const zozad::Text& roleID,
                  const zozad::Text& roleBalance, const zozad::Text& vipLevel, const zozad::Text& roleLevel,
                  const zozad::Text& createTime);
    // The role and the order as QuickEnterGame and QuickPay send them.
    static zozad::GameRoleInfo MakeRoleInfo(const zozad::Text& serverName, const zozad::Text& serverID,
                                            const zozad::Text& roleName, const zozad::Text& roleID,
                                            const zozad::Text& roleBalance, const zozad::Text& vipLevel,
                                            const zozad::Text& roleLevel, const zozad::Text& createTime);
    // Currency units to hundredths, truncated toward zero; NaN is 0 and values beyond int32 stop at
    // its limits.
    static int32_t Hundredths(double units);

    // Channel and device queries. "Cached": asked while the cache is empty, then kept until release.
    std::string GetSDKName();
    std::string GetCPS();
    std::string GetXXGameId();
    // Channel "24" carries the game id: "24|<XX_GAME_ID>".
    std::string GetChannelID();
    // Null when the device has no OAID; the SDK's "0" reads as empty and is asked again next time.
    zozad::Text GetDeviceOAID();
    // Null on Android.
    zozad::Text GetDeviceIDFA();
    // The analytics device id.
    std::string GetDeviceID();
    // The engine's unique device identifier.
    std::string GetAndroidID();
    // The engine's graphics device name; a device that names none is reported as a warning.
    std::string GetGPUName();
    std::string GetDistinctID(bool forceRefresh);
    // Both the operating system's description, asked each time.
    std::string GetSystemVersion();
    std::string GetSystemName();
    std::string GetIMEI() { return {}; }
    std::string GetUA() { return {}; }
    std::string GetDeviceToken() { return {}; }

    // The app-update SDK. Every wrapper but LBSetPrivacyChecked catches a failure of the bridge or
    // the SDK, writes its text to the engine's plain log and returns the failure value (false, 0,
    // -6 for LBSingleFileDownload, null); a failed call makes no callback.

    // Tells the app-update SDK, through the activity's application, that privacy was accepted;
    // nothing is called when the activity has no application. Failures reach the caller.
    void LBSetPrivacyChecked();
    // Asks whether an update is pending. False when the question did not reach the SDK: no answer
    // will then come.
    bool LBQueryUpdate(const std::string& tag, std::shared_ptr<IQueryUpdateCallback> callback);
    bool LBAfterUpdate();
    void LBDownloadFullRes();
    void LBDownloadFullRes(bool noPrompt);
    void LBDownloadFullRes(bool noPrompt, std::shared_ptr<IDownloadFullResCallback> callback);
    // Without a prompt: no.
    void LBDownloadFullRes(std::shared_ptr<IDownloadFullResCallback> callback);
    void LBRestartGame();
    void LBOpenDownload();
    void LBCloseDownload();
    bool LBIsDownloadFinished();
    bool LBIsTwloadFinished();
    void LBGetDownloadProportion(std::shared_ptr<IDownloadProportionCallback> callback);
    void LBShowDownloadRemainingRes();
    int32_t LBSingleFileDownload(const std::string& filename);
    void LBOpenShowLoadAnimImmediately();
    void LBCloseShowLoadAnimImmediately();
    int64_t LBGetCurrentDlSize();
    int64_t LBGetTotalSize();
    int64_t LBGetTotalSize(bool compress);
    bool LBIsSmallPkg();
    void LBTwiceLoad();
    zozad::Text LBGetResCachePath();
    void LBSetResExtracting(bool isExtracting);
    void LBAllowPermission();
    void LBSetGlobalSettingsInt(const std::string& key, int32_t value);
    void LBSetGlobalSettingsBoolean(const std::string& key, bool value);
    void LBQuitGame();
    void LBCancelHotUpdateDownload();

    // A null map tracks no properties. Until the clock is calibrated, events carry the device's
    // local time and time zone.
    void ThinkTrack(const std::string& eventName, const ThinkProperties* properties);
    void ThinkTrack(const std::string& eventName, const ThinkProperties& properties) {
        ThinkTrack(eventName, &properties);
    }
    // Name and value texts up to the first empty name; values that read as booleans become
    // booleans, else as numbers 32-bit floats, else texts. A name given twice raises
    // std::invalid_argument and nothing is tracked.
    void ThinkTrack(const std::string& eventName, const std::string& k1 = "", const std::string& v1 = "",
                    const std::string& k2 = "", const std::string& v2 = "", const std::string& k3 = "",
                    const std::string& v3 = "", const std::string& k4 = "", const std::string& v4 = "",
                    const std::string& k5 = "", const std::string& v5 = "", const std::string& k6 = "",
                    const std::string& v6 = "", const std::string& k7 = "", const std::string& v7 = "",
                    const std::string& k8 = "", const std::string& v8 = "", const std::string& k9 = "",
                    const std::string& v9 = "", const std::string& k10 = "", const std::string& v10 = "",
                    const std::string& k11 = "", const std::string& v11 = "", const std::string& k12 = "",
                    const std::string& v12 = "", const std::string& k13 = "", const std::string& v13 = "",
                    const std::string& k14 = "", const std::string& v14 = "", const std::string& k15 = "",
                    const std::string& v15 = "", const std::string& k16 = "", const std::string& v16 = "",
                    const std::string& k17 = "", const std::string& v17 = "", const std::string& k18 = "",
                    const std::string& v18 = "", const std::string& k19 = "", const std::string& v19 = "",
                    const std::string& k20 = "", const std::string& v20 = "");
    // The scripts' table form: key and value texts in the table's order, converted as above; a value
    // that became a number also keeps its text under key + "_orignal". A name given twice raises
    // std::invalid_argument and nothing is tracked.
    void ThinkTrack(const std::string& eventName,
                    const std::vector<std::pair<std::string, std::string>>& entries);
    void ThinkLogout();
    void ThinkUserSetOnce(const ThinkProperties& properties);
    // The scripts' form: a table of texts, converted as ThinkTrack converts them.
    void ThinkUserSetOnceTexts(const std::vector<std::pair<std::string, std::string>>& entries);
    // Account login on the tracker; the tracker's clock is calibrated with the game server's time
    // when the scripts define SERVER_TIME_FUNCTION. A failure of that function reaches the caller
    // (the login itself is done by then; IsCalibrateTime stays as it was).
    void ThinkLogin(const std::string& accountID);
    static constexpr const char* SERVER_TIME_FUNCTION = "TimeModel:GetServerTime";
    // ThinkLogin, then the crash reporter's user id.
    void SetUserId(const std::string& userId);
    void SetThinkOtherSDKID(const std::string& userId);
    // Starts the timer of an event: its next tracking carries the seconds since.
    void ThinkTimeEvent(const std::string& eventName);

    // The analytics server and the crash reporter's application id: the platform settings', else
    // ThinkUrl and this.
    static constexpr const char* DEFAULT_BUGLY_APP_ID = "4c9e7a05b3";
    static std::string AnalyticsServerUrl();
    static std::string BuglyAppId();

    // A JSON POST over HTTPS with the server certificate verified, a reply time-out and a stall
    // time-out; the result is the reply's body. Fails with the request's error text on a network
    // failure, a time-out, a status other than 200 or a body beyond `maxReplyBytes`.
    static engine::Task<std::string> HttpPost(std::string url, std::string postData,
                                              std::size_t maxReplyBytes = 1u << 20);
    // The device's one-time activation against the login gate's server (the "HaoLan" SDK only);
    // started without waiting by the analytics start. Failures are logged as "active error: ...".
    engine::Task<void> DeviceActivate();
    static constexpr const char* ACTIVATE_PATH = "device/active";
    // The activation address for a gate address: its scheme and host (lower-case letters, digits,
    // dots and hyphens, no port) up to the first slash, then ACTIVATE_PATH; empty when it does not
    // have that form.
    static std::optional<std::string> ActivationUrl(const std::string& gateUrl);
    // Whether an activation answer confirms it: "active", a colon, white space, the digit 1.
    static bool ActivationConfirmed(const std::string& answer);
    static constexpr std::size_t ACTIVATE_REPLY_LIMIT = 64 * 1024;
    // Six seconds of game time after it is started, tracks "client_error_log" unless the SDK has
    // reported a successful initialisation by then. InitSDK starts it.
    void ReportInitFail();
    static constexpr double INIT_FAIL_SECONDS = 6.0;

    // The typed reading of a value text.
    static ThinkValue ConvertValue(const std::string& text);

protected:
    void OnRelease() override;

private:
    static engine::Routine InitRoutine(std::weak_ptr<SDKManager> self);
    // Runs `fn` after `seconds` of game time on the application root.
    static void AfterGameSeconds(double seconds, std::function<void()> fn);
    static bool LuaStarted();
    static void CallLua(const std::string& function, const std::vector<zozad::Text>& args = {});

    void OnPreInitSDK();
    void InitThinkSDK();
    void InitBugly();
    void SetBuglyUserId(const std::string& userId);
    void ThinkTrack(const std::string& eventName, const std::vector<std::string>& keys,
                    const std::vector<std::string>& values);
    static void AddProperty(ThinkProperties& properties, const std::string& key, ThinkValue value);

    std::function<void()> mOnInitCompleted;
    std::string mDeviceOAID;
    std::string mDeviceID;
    std::string mQuickCPS;
    std::string mXXGameId;
    std::string mAndroidID;
    std::string mGPUName;
    std::string mChannelID;
    std::string mDistinctID;
    std::string mDeviceIDFA;
    std::string mSysVersion;
    std::string mSystemName;
    bool msEnableThinkLog = false;
    bool InitSuccess = false;
    bool isReqLogin = false;
};

}  // namespace ROZazuvi
