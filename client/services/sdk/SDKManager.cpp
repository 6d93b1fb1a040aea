/*
 * Joins the game and its scripts to the channel SDK, the app-update SDK, the analytics tracker and
 * the crash reporter. Start-up runs from InitSDK through InitRoutine to the SDK, whose answer
 * arrives in SDKListener and leads to OnSDKInitSuccess; that starts analytics and crash reporting,
 * runs the stored completion and then a login that was asked for too early. Later answers from the
 * SDK also arrive in SDKListener, which records analytics events and calls Lua functions once Lua
 * has started. Delayed work holds the manager weakly, so it may be destroyed while timers are
 * pending. Device and channel values are cached in members after the first non-empty answer.
 */
#include "client/services/sdk/SDKManager.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "client/core/app/DOZuvora.h"
#include "client/core/log/DIDid.h"
#include "client/services/sdk/BuglyAgent.h"
#include "client/services/sdk/ZOZAD.h"
#include "client/update/DADav.h"
#include "client/update/ServerUrlManager.h"
#include "client/update/UpdateTimeouts.h"
#include "client/update/XZResClient.h"
#include "engine/async/Task.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/device/Application.h"
#include "engine/device/Prefs.h"
#include "engine/device/SystemInfo.h"
#include "engine/net/WebRequest.h"
#include "platform/AnalyticsTracker.h"
#include "platform/StandIns.h"

namespace ROZazuvi {

namespace {
using nlohmann::json;
using zozad::ZOZAD;

constexpr const char* APP_UPDATE_CLASS = "com.excelliance.lbsdk.LebianSdk";
// What a role reports for the members the game has no value for, and the unit word of purchases.
constexpr const char* ROLE_DEFAULT = "default";
constexpr const char* ROLE_DEFAULT_ID = "1";
constexpr const char* ROLE_NO_FRIENDS = "无";
constexpr const char* QUANTIFIER = "张";

// The first `n` characters of UTF-8 text (all of it when shorter); a character is a lead byte with
// its continuation bytes, so a cut never splits one.
std::string firstCharacters(const std::string& text, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Example: "张ab" with n = 2 counts the lead byte at 0 and the "a" at 3, then stops at the
        // "b" at 4 and returns the first 4 bytes, "张a".
        if (chars++ == n) return text.substr(0, i);
    }
    return text;
}
constexpr int AUTO_TRACK_FLAGS = platform::AnalyticsTracker::AppStart | platform::AnalyticsTracker::AppEnd |
                                 platform::AnalyticsTracker::AppCrash |
                                 platform::AnalyticsTracker::AppInstall;

// Kept outside the manager, so the hooks stay set when an instance is destroyed and the listener's
// static calls can reach them. Nothing locks them.
SDKManager::LuaHooks& luaHooks() {
    static SDKManager::LuaHooks hooks;
    return hooks;
}

// Looked up by ThinkAppID on every call, so the id must be set before the first use; the manager's
// constructor does that.
std::shared_ptr<platform::AnalyticsTracker> tracker() {
    return platform::AnalyticsTracker::Instance(SDKManager::ThinkAppID);
}

// The tracker started first; the manager's own one until anything was started.
std::shared_ptr<platform::AnalyticsTracker> defaultTracker() {
    auto t = platform::AnalyticsTracker::DefaultInstance();
    return t ? t : tracker();
}

// Whole seconds from 1970-01-01 00:00 to the device's local wall time (not UTC).
std::string localEpochSeconds() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // With an offset of +8 hours, a UTC count of 1000 gives "29800". tm_gmtoff includes daylight
    // saving when it is in force.
    return std::to_string(static_cast<long long>(now) + tm.tm_gmtoff);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Compares byte by byte. The casts matter: std::tolower is undefined for the negative char values
// that non-ASCII bytes can have.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A finite 32-bit float written in decimal: optional sign, digits with an optional point, optional
// exponent, white space around.
std::optional<float> parseFloat32(std::string_view s) {
    s = trim(s);
    // std::from_chars does not accept a leading plus, so it is taken off first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Turns away words such as "inf" and "nan", which from_chars would read as numbers. "-inf"
    // passes this test and is caught by isfinite below.
    if (s.empty() ||
        !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.' || s.front() == '-'))
        return std::nullopt;
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The number must take up the whole text, so "12abc" is refused. "1e39" is refused as well,
    // being beyond the range of a float.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The same text as a double, once parseFloat32 took it.
double parseDouble(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    return v;
}

// Floats as the shortest decimal that reads back as the same float, so 1.1f is written 1.1.
json toJson(const SDKManager::ThinkValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    // Widening 1.1f directly would put 1.10000002384 into the JSON. Writing the shortest text and
    // reading it back as a double gives 1.1.
    if (auto* f = std::get_if<float>(&v)) {
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *f);
        if (ec != std::errc()) return static_cast<double>(*f);
        return std::strtod(std::string(buf, end).c_str(), nullptr);
    }
    if (auto* d = std::get_if<double>(&v)) return *d;
    return std::get<std::string>(v);
}

// A null pointer gives an empty object, not JSON null, so an event without properties can be
// tracked with nullptr.
json toJson(const SDKManager::ThinkProperties* properties) {
    json out = json::object();
    if (properties)
        for (auto& [k, v] : *properties) out[k] = toJson(v);
    return out;
}

// Keeps the member in the JSON with a null value when the SDK gave nothing, which stays distinct
// from an empty text.
json textOrNull(const zozad::Text& t) {
    return t ? json(*t) : json(nullptr);
}
}  // namespace

// --- Construction and Lua -------------------------------------------------------------------------

SDKManager::SDKManager() {
    ThinkAppID = DADav::APP_ID;
    // The manager keeps its own reference because ShowPrivace stores its handlers in the listener.
    // The listener is installed at construction, before InitSDK can start the SDK, so the first
    // answer has somewhere to go.
    _sdkLisnter = std::make_shared<SDKListener>();
    ZOZAD::GetInstance().SetListener(_sdkLisnter);
}

void SDKManager::SetLuaHooks(LuaHooks hooks) {
    luaHooks() = std::move(hooks);
}

namespace {
SDKManager::LuaNumberCall& luaNumberCall() {
    static SDKManager::LuaNumberCall call;
    return call;
}
}  // namespace

void SDKManager::SetLuaNumberCall(LuaNumberCall call) {
    luaNumberCall() = std::move(call);
}

// Gives false when the state is missing or closed or the function does not exist, and throws when
// the function ran but returned nothing usable. The result is written only when true is returned.
bool SDKManager::CallLuaNumber(engine::lua::LuaState* state, const std::string& fn, double& result) {
    if (!state || state->closed()) return false;
    engine::lua::LuaFunction function = state->GetFunction(fn);
    if (!function.valid()) return false;
    std::optional<double> value;
    // A name with a colon is a method call: for "A.B:C" the function is called with the table
    // named "A.B" as its self argument. The last colon is the one that splits.
    if (auto colon = fn.rfind(':'); colon != std::string::npos)
        value = function.Invoke<std::optional<double>>(state->GetTable(fn.substr(0, colon)));
    else
        value = function.Invoke<std::optional<double>>();
    if (!value || !std::isfinite(*value)) throw std::runtime_error(fn + " did not return a number");
    result = *value;
    return true;
}

// Also false while no hook is installed, so callers can use it as the single test before CallLua.
bool SDKManager::LuaStarted() {
    auto& h = luaHooks();
    return h.started && h.started();
}

void SDKManager::CallLua(const std::string& function, const std::vector<zozad::Text>& args) {
    auto& h = luaHooks();
    if (h.call) h.call(function, args);
}

// The crash handlers go first, since they are registered with the engine and not tied to this
// object. Emptying the cached values makes the next getter ask its source again, and dropping the
// calibration flag returns events to the device clock.
void SDKManager::OnRelease() {
    BuglyAgent::Unregister();
    Initialized = false;
    ThinkStartID.clear();
    ThinkLoginID.clear();
    ThinkOtherSDKID.clear();
    IsCalibrateTime = false;
    mDeviceOAID.clear();
    mDeviceID.clear();
    mQuickCPS.clear();
    mAndroidID.clear();
    mGPUName.clear();
    mChannelID.clear();
    mDistinctID.clear();
    mDeviceIDFA.clear();
    mSysVersion.clear();
    mSystemName.clear();
}

// --- Initialisation, privacy, login -------------------------------------------------------------

void SDKManager::InitSDK(std::function<void()> onCompleted) {
    // Initialized is set by InitRoutine a frame after the SDK's Init. From then on a further call
    // does nothing, and its completion is not kept.
    if (Initialized) return;
    // Stored before the routine starts, so an SDK that answers quickly already finds it.
    mOnInitCompleted = std::move(onCompleted);
    DOZuvora::Instance()->StartCoroutine(InitRoutine(weak_from_this()));
    // A stalled initialisation shows in the analytics.
    ReportInitFail();
}

void SDKManager::ReportInitFail() {
    std::weak_ptr<SDKManager> weak = weak_from_this();
    // The check is made when the time is up: if InitSuccess was set meanwhile, or the manager is
    // gone, nothing is sent. The timer itself is not cancelled.
    AfterGameSeconds(INIT_FAIL_SECONDS, [weak] {
        auto self = weak.lock();
        if (!self || self->InitSuccess) return;
        self->ThinkTrack("client_error_log", ThinkProperties{{"sub_event_name", "quick init time out !"},
                                                             {"step_name", "sdk int end"}});
    });
}

// Takes a weak pointer and locks it again after the wait. Holding a strong one across co_await
// would keep a destroyed manager alive, and using a plain this could touch freed memory.
engine::Routine SDKManager::InitRoutine(std::weak_ptr<SDKManager> weak) {
    if (auto self = weak.lock()) {
        self->OnPreInitSDK();
        ZOZAD::GetInstance().Init();
    } else {
        co_return;
    }
    co_await engine::nextFrame();
    // Says only that the SDK was asked to start. Its success is kept separately in InitSuccess,
    // which QuickLogin tests.
    if (auto self = weak.lock()) self->Initialized = true;
}

void SDKManager::OnPreInitSDK() {
    std::string channel = GetChannelID();
    // An empty answer leaves the built-in channel in place.
    if (!channel.empty()) DADav::CHANNEL = channel;
    ThinkStartID = localEpochSeconds();
}

void SDKManager::AfterGameSeconds(double seconds, std::function<void()> fn) {
    // The lambda captures nothing on purpose: its parameters are copied into the coroutine's
    // frame, while captures would live in the lambda object, which is gone once this function
    // returns.
    auto routine = [](double s, std::function<void()> f) -> engine::Routine {
        co_await engine::waitSeconds(s);
        f();
    };
    DOZuvora::Instance()->StartCoroutine(routine(seconds, std::move(fn)));
}

void SDKManager::OnSDKInitSuccess() {
    // Held: the completion may destroy the instance (SDKManager.DestroyInstance from a script).
    const std::shared_ptr<SDKManager> self = shared_from_this();
    // Set before the completion runs, so a QuickLogin made from the completion goes straight to
    // the SDK.
    InitSuccess = true;
    std::weak_ptr<SDKManager> weak = weak_from_this();
    // Forces a fresh read of the distinct id after a second, replacing a value cached earlier, and
    // makes it the tracker's identity.
    AfterGameSeconds(1.0, [weak] {
        if (auto self = weak.lock()) defaultTracker()->identify(self->GetDistinctID(true));
    });
    InitThinkSDK();
    // A crash reporter that cannot start must not stop the start-up: its failure is logged.
    try {
        InitBugly();
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
    // The completion may be a script's: its failure is logged and the pending login still follows.
    // The start-up goes on once: a later success (or a script calling this) finds no completion.
    if (auto completed = std::exchange(mOnInitCompleted, nullptr)) {
        try {
            completed();
        } catch (...) {
            DIDid::Exception(std::current_exception());
        }
    }
    // A manager destroyed meanwhile (a script may hold it still) asks for no login.
    if (isReqLogin)
        AfterGameSeconds(1.0, [weak] {
            if (auto self = weak.lock(); self && HasInstance() && InstancePtr() == self) self->QuickLogin();
        });
}

void SDKManager::InitThinkSDK() {
    auto* holder = engine::GameObject::Create("AnalyticsTracker");
    // Keeps the tracker's object alive when scenes change.
    engine::Object::DontDestroyOnLoad(holder);
    holder->AddComponent<platform::AnalyticsTrackerComponent>()->appId = ThinkAppID;
    auto t = tracker();
    // Logging and automatic tracking are configured before start, so they already apply when the
    // tracker begins to work.
    t->enableLog(msEnableThinkLog);
    t->enableAutoTrack(AUTO_TRACK_FLAGS);
    t->start(AnalyticsServerUrl());
    auto info = ZOZAD::GetInstance().GetSDKInfo();
    // Super properties go along with later events, so these device values need to be set only
    // once. They are sent for this one SDK name, and only when the SDK has info to give.
    if (info && GetSDKName() == "HaoLan") {
        defaultTracker()->setSuperProperties({
            {"app_key", textOrNull(info->appKey)},
            {"bundle_id", textOrNull(info->packageName)},
            {"device_type", textOrNull(info->deviceType)},
            {"onip", textOrNull(info->onip)},
            {"inip", textOrNull(info->inip)},
            {"network", textOrNull(info->network)},
            {"op", textOrNull(info->op)},
            {"os", textOrNull(info->os)},
            {"uuid", textOrNull(info->uuid)},
            {"child_os", textOrNull(info->childOs)},
            {"os_version", textOrNull(info->osVersion)},
            {"android_id", textOrNull(info->androidId)},
            {"imei", textOrNull(info->imei)},
            {"oaid", textOrNull(info->oaid)},
            {"idfa", textOrNull(info->idfa)},
            {"idfv", textOrNull(info->idfv)},
            {"device_brand", textOrNull(info->brand)},
            {"mac", textOrNull(info->mac)},
            {"sdk_version", textOrNull(info->sdkVersion)},
        });
    }
    // Nobody waits for this task, so start-up is not held up by the network. Failures of the
    // request are logged inside it.
    DeviceActivate().forget();
}

void SDKManager::InitBugly() {
    BuglyAgent::Init(BuglyAppId(), false);
}

void SDKManager::SetBuglyUserId(const std::string& userId) {
    BuglyAgent::SetUserId(userId);
}

// Installed settings win over the built-in address; the constant serves only when there are none.
std::string SDKManager::AnalyticsServerUrl() {
    auto settings = platform::installedSettings();
    return settings ? settings->analytics.serverUrl : std::string(ThinkUrl);
}

std::string SDKManager::BuglyAppId() {
    auto settings = platform::installedSettings();
    return settings ? settings->crashReports.appId : std::string(DEFAULT_BUGLY_APP_ID);
}

void SDKManager::ShowPrivace(std::function<void()> onAgree, std::function<void()> onRefuse) {
    // Stored before the dialog opens, so a quick answer finds them. Each call replaces the
    // handlers of the one before, and an empty handler is skipped when the answer comes.
    _sdkLisnter->OnPrivacyAgree = std::move(onAgree);
    _sdkLisnter->OnPrivacyRefuse = std::move(onRefuse);
    ZOZAD::GetInstance().ShowPrivacy();
}

// Before the SDK is ready the request is only remembered; OnSDKInitSuccess repeats it a second
// after success. Several early calls therefore lead to one login.
void SDKManager::QuickLogin() {
    engine::Debug::Log("SDKManager QuickLogin");
    if (InitSuccess) {
        isReqLogin = false;
        ZOZAD::GetInstance().Login();
    } else {
        isReqLogin = true;
    }
}

void SDKManager::QuickLogout() {
    ZOZAD::GetInstance().Logout();
}

void SDKManager::LoginInfo(const zozad::Text& content) {
    ZOZAD::GetInstance().LoginInfo(content);
}

void SDKManager::Exit() {
    ZOZAD::GetInstance().Exit();
}

void SDKManager::ExitGame() {
    engine::Application::Quit(0);
}

void SDKManager::ShowCustomService() {
    ZOZAD::GetInstance().ShowCustomService();
}

// Only the address is used: the update opens outside the game, and the version and checksum are
// not looked at.
void SDKManager::QuickUpdateApp(const zozad::Text& /*msg*/, const std::string& url,
                                const zozad::Text& /*versionCode*/, const zozad::Text& /*md5*/) {
    engine::Application::OpenURL(url);
}

void SDKManager::Copy(const std::string& copyStr) {
    engine::Clipboard::setText(copyStr);
}

// --- Roles and payment ----------------------------------------------------------------------------

zozad::GameRoleInfo SDKManager::MakeRoleInfo(const zozad::Text& serverName, const zozad::Text& serverID,
                                             const zozad::Text& roleName, const zozad::Text& roleID,
                                             const zozad::Text& roleBalance, const zozad::Text& vipLevel,
                                             const zozad::Text& roleLevel, const zozad::Text& createTime) {
    zozad::GameRoleInfo r;
    r.serverName = serverName;
    r.serverID = serverID;
    r.gameRoleName = roleName;
    r.gameRoleID = roleID;
    r.gameRoleBalance = roleBalance;
    r.vipLevel = vipLevel;
    r.gameRoleLevel = roleLevel;
    // Keeps ten characters, so a 13-digit time in milliseconds such as "1700000000123" becomes the
    // seconds "1700000000". Shorter text stays as it is, and a missing time stays null.
    r.roleCreateTime = createTime ? zozad::Text(firstCharacters(*createTime, 10)) : zozad::Text();
    // Members the game has no value for still get a text, so they do not reach the SDK as null.
    r.partyName = r.gameRoleGender = r.profession = r.partyRoleName = ROLE_DEFAULT;
    r.gameRolePower = r.partyId = r.professionId = r.partyRoleId = ROLE_DEFAULT_ID;
    r.friendlist = ROLE_NO_FRIENDS;
    return r;
}

// Turns units into whole hundredths, so 1.5 becomes 150. Values beyond 32 bits stop at the nearest
// limit: 30000000 would be 3000000000 and gives 2147483647.
int32_t SDKManager::Hundredths(double units) {
    double h = std::trunc(units * 100);
    // Tested before the comparisons, which are all false for NaN; the cast at the end would then
    // be undefined.
    if (std::isnan(h)) return 0;
    if (h <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (h >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(h);
}

void SDKManager::QuickCreatRole(const zozad::Text& serverName, const zozad::Text& serverID,
                                const zozad::Text& roleName, const zozad::Text& roleID,
                                const zozad::Text& createTime) {
    // A new role has no history, so balance and VIP level are sent as "0" and the level as "1".
    ZOZAD::GetInstance().CreateRole(
        MakeRoleInfo(serverName, serverID, roleName, roleID, "0", "0", "1", createTime));
}

void SDKManager::QuickEnterGame(const zozad::Text& serverName, const zozad::Text& serverID,
                                const zozad::Text& roleName, const zozad::Text& roleID,
                                const zozad::Text& roleBalance, const zozad::Text& vipLevel,
                                const zozad::Text& roleLevel, const zozad::Text& createTime) {
    ZOZAD::GetInstance().EnterGame(
        MakeRoleInfo(serverName, serverID, roleName, roleID, roleBalance, vipLevel, roleLevel, createTime));
}

void SDKManager::QuickUpdateRoleInfo(const zozad::Text& serverName, const zozad::Text& serverID,
                                     const zozad::Text& roleName, const zozad::Text& roleID,
                                     const zozad::Text& roleBalance, const zozad::Text& vipLevel,
                                     const zozad::Text& roleLevel, const zozad::Text& createTime) {
    ZOZAD::GetInstance().UpdateRole(
        MakeRoleInfo(serverName, serverID, roleName, roleID, roleBalance, vipLevel, roleLevel, createTime));
}

void SDKManager::QuickPay(const zozad::Text& goodsID, const zozad::Text& goodsName,
                          const zozad::Text& goodsDesc, const zozad::Text& extparma, int32_t count,
                          double amount, double price, const zozad::Text& callbackUrl,
                          const zozad::Text& cpOrderID, const zozad::Text& serverName,
                          const zozad::Text& serverID, const zozad::Text& roleName, const zozad::Text& roleID,
                          const zozad::Text& roleBalance, const zozad::Text& vipLevel,
                          const zozad::Text& roleLevel, const zozad::Text& createTime) {
    // Refused before anything is sent: the SDK would take a clamped or wrapped figure for the real one.
    auto money = [](const char* what, double units) {
        // The upper limit is 21474836.47, the largest amount whose hundredths fit in 32 bits.
        // Within it the clamping in Hundredths is not reached. NaN and infinity are refused by the
        // first test.
        if (!std::isfinite(units) || units < 0 || units * 100 > static_cast<double>(INT32_MAX))
            throw std::invalid_argument(
                fmt::format("QuickPay: {} must be a finite amount from 0 to {:.2f}, not {}", what,
                            INT32_MAX / 100.0, units));
    };
    money("amount", amount);
    money("price", price);
    // Zero is accepted; only a negative count is refused.
    if (count < 0)
        throw std::invalid_argument(fmt::format("QuickPay: count must not be negative, not {}", count));
    zozad::OrderInfo order;
    order.goodsID = goodsID;
    order.goodsName = goodsName;
    order.goodsDesc = goodsDesc;
    order.quantifier = QUANTIFIER;
    order.extrasParams = extparma;
    order.count = count;
    // The order carries hundredths: an amount of 6.5 is sent as 650. Both figures have passed the
    // checks above.
    order.amount = Hundredths(amount);
    order.price = Hundredths(price);
    order.callbackUrl = callbackUrl;
    order.cpOrderID = cpOrderID;
    ZOZAD::GetInstance().Pay(order, MakeRoleInfo(serverName, serverID, roleName, roleID, roleBalance,
                                                 vipLevel, roleLevel, createTime));
}

// --- Channel queries ------------------------------------------------------------------------------

std::string SDKManager::GetSDKName() {
    // A null name becomes empty text, so the comparisons with a fixed SDK name simply fail.
    return ZOZAD::GetInstance().SDKName().value_or(std::string());
}

std::string SDKManager::GetCPS() {
    // An empty text stands for "not known yet", so an SDK that had no code is asked again on the
    // next call.
    if (mQuickCPS.empty()) mQuickCPS = ZOZAD::GetInstance().GetCPSCode().value_or(std::string());
    return mQuickCPS;
}

std::string SDKManager::GetXXGameId() {
    if (mXXGameId.empty())
        mXXGameId = ZOZAD::GetInstance().GetConfigValue(XX_GAME_ID_KEY).value_or(std::string());
    return mXXGameId;
}

std::string SDKManager::GetChannelID() {
    if (mChannelID.empty()) {
        std::string channel = ZOZAD::GetInstance().GetChannel().value_or(std::string());
        // For this one channel the game id is part of the name: channel "c" with game id "7" reads
        // "c|7". onLoginSuccess builds the channel in the same way for the script, so the two must
        // change together.
        mChannelID = channel == CHANNEL_WITH_GAME_ID ? channel + "|" + GetXXGameId() : channel;
    }
    return mChannelID;
}

// Null means the SDK gave no answer, while empty text means it answered "0". Neither fills the
// cache, so both lead to a new question on the next call.
zozad::Text SDKManager::GetDeviceOAID() {
    if (mDeviceOAID.empty()) {
        zozad::Text oaid = ZOZAD::GetInstance().GetOaid();
        if (!oaid) return std::nullopt;
        mDeviceOAID = *oaid == "0" ? std::string() : *oaid;
    }
    return mDeviceOAID;
}

zozad::Text SDKManager::GetDeviceIDFA() {
    if (mDeviceIDFA.empty()) {
        zozad::Text idfa = ZOZAD::GetInstance().GetIDFA();
        if (!idfa) return std::nullopt;
        mDeviceIDFA = *idfa;
    }
    return mDeviceIDFA;
}

std::string SDKManager::GetDeviceID() {
    // Not flagged important: device ids stay out of the log.
    DIDid::Debug("ZOZAD GetDeviceId " + mDeviceID);
    // Taken from the tracker, so this id matches the one analytics uses. DeviceActivate uses it
    // both as the request's content and as the key of its stored mark.
    if (mDeviceID.empty()) mDeviceID = tracker()->deviceId();
    return mDeviceID;
}

std::string SDKManager::GetAndroidID() {
    if (mAndroidID.empty()) mAndroidID = engine::SystemInfo::deviceUniqueIdentifier();
    return mAndroidID;
}

std::string SDKManager::GetGPUName() {
    if (mGPUName.empty()) {
        mGPUName = engine::SystemInfo::graphicsDeviceName();
        // The warning repeats on each call while the name stays empty, because an empty name is
        // not cached.
        if (mGPUName.empty()) DIDid::Warning("GetGPUName is null, AndroidID : " + GetAndroidID());
    }
    return mGPUName;
}

std::string SDKManager::GetSystemVersion() {
    return engine::SystemInfo::operatingSystem();
}

std::string SDKManager::GetSystemName() {
    return engine::SystemInfo::operatingSystem();
}

// forceRefresh is for moments when the tracker's id may have changed since it was cached, as after
// the SDK's start.
std::string SDKManager::GetDistinctID(bool forceRefresh) {
    if (!mDistinctID.empty() && !forceRefresh) return mDistinctID;
    mDistinctID = defaultTracker()->distinctId();
    DIDid::Debug("GetDistinctID: " + mDistinctID + " " + mAndroidID + " " + mDeviceID + " " + mDeviceOAID);
    return mDistinctID;
}

// --- App-update SDK -------------------------------------------------------------------------------

SDKManager::IQueryUpdateCallback::IQueryUpdateCallback() : platform::JavaProxy(INTERFACE_NAME) {
    // The name must equal the Java interface's method, as that is how the call finds its handler.
    // A missing first argument is dealt with by argAt, which gets the method name for its message.
    addMethod("onUpdateResult", [this](const platform::JavaArgs& args) {
        onUpdateResult(platform::argAt(args, 0, "onUpdateResult").asInt());
        return platform::JavaValue();
    });
}

void SDKManager::IQueryUpdateCallback::onUpdateResult(int32_t result) {
    engine::Debug::Log("onUpdateResult:" + std::to_string(result));
}

// The interface name is a parameter, so a derived callback can stand for a different Java
// interface with the same method.
SDKManager::IDownloadFullResCallback::IDownloadFullResCallback(std::string interfaceName)
    : platform::JavaProxy(std::move(interfaceName)) {
    addMethod("onDownloadResult", [this](const platform::JavaArgs& args) {
        onDownloadResult(platform::argAt(args, 0, "onDownloadResult").asInt());
        return platform::JavaValue();
    });
}

void SDKManager::IDownloadFullResCallback::onDownloadResult(int32_t result) {
    engine::Debug::Log("onDownloadResult:" + std::to_string(result));
}

SDKManager::IDownloadProportionCallback::IDownloadProportionCallback() : platform::JavaProxy(INTERFACE_NAME) {
    addMethod("onDownloadProportion", [this](const platform::JavaArgs& args) {
        onDownloadProportion(platform::argAt(args, 0, "onDownloadProportion").asInt());
        return platform::JavaValue();
    });
}

void SDKManager::IDownloadProportionCallback::onDownloadProportion(int32_t proportion) {
    engine::Debug::Log("onDownloadProportion:" + std::to_string(proportion));
}

namespace {
// The class is looked up on each call, not kept. Inside the guarded helpers a missing SDK
// therefore ends as a logged failure of that one call.
platform::AndroidJavaClass lebian() {
    return platform::AndroidJavaClass(APP_UPDATE_CLASS);
}

// Runs one call into the app-update SDK; a failure is written to the plain log and gives `failure`.
template <class R, class F>
R guardedUpdateCall(R failure, F&& call) {
    try {
        return call();
    } catch (...) {
        engine::Debug::Log(engine::describeException(std::current_exception()));
        return failure;
    }
}

// A static method of the SDK that takes the current activity first, with nothing to return.
template <class... A>
bool callWithActivity(const char* method, A&&... args) {
    // The activity is fetched inside the guarded function, so a failure to get it is caught too.
    // True means only that the Java call returned, not that the SDK did what was asked.
    return guardedUpdateCall(false, [&] {
        lebian().CallStatic(method, platform::currentActivity(), std::forward<A>(args)...);
        return true;
    });
}

// The same with a result.
template <class R, class... A>
R queryWithActivity(R failure, const char* method, A&&... args) {
    return guardedUpdateCall(failure, [&] {
        return lebian().CallStatic<R>(method, platform::currentActivity(), std::forward<A>(args)...);
    });
}
}  // namespace

// Not guarded like the other calls: without an activity it raises, and a Java failure reaches the
// caller. A missing application object ends it silently.
void SDKManager::LBSetPrivacyChecked() {
    auto activity = platform::currentActivity();
    if (!activity) throw platform::BridgeException("java.lang.NullPointerException: no current activity");
    auto application = activity->Call<platform::JavaObjectPtr>("getApplication");
    if (!application) return;
    lebian().CallStatic("setPrivacyChecked", application);
}

bool SDKManager::LBQueryUpdate(const std::string& tag, std::shared_ptr<IQueryUpdateCallback> callback) {
    engine::Debug::Log("queryUpdate:" + tag);
    // The answer comes later through the callback's onUpdateResult; the returned value tells only
    // whether the question could be put.
    return callWithActivity("queryUpdate", std::move(callback), tag);
}

bool SDKManager::LBAfterUpdate() {
    // Takes no activity, so it cannot go through queryWithActivity and uses the guard directly.
    return guardedUpdateCall(false, [] {
        bool res = lebian().CallStatic<bool>("afterUpdate");
        engine::Debug::Log(std::string("afterUpdate res:") + (res ? "True" : "False"));
        return res;
    });
}

void SDKManager::LBDownloadFullRes() {
    engine::Debug::Log("downloadFullRes");
    callWithActivity("downloadFullRes");
}

void SDKManager::LBDownloadFullRes(bool noPrompt) {
    callWithActivity("queryUpdate", noPrompt);
}

void SDKManager::LBDownloadFullRes(bool noPrompt, std::shared_ptr<IDownloadFullResCallback> callback) {
    callWithActivity("queryUpdate", noPrompt, std::move(callback));
}

void SDKManager::LBDownloadFullRes(std::shared_ptr<IDownloadFullResCallback> callback) {
    LBDownloadFullRes(false, std::move(callback));
}

void SDKManager::LBRestartGame() {
    callWithActivity("queryUpdate");
}

void SDKManager::LBOpenDownload() {
    callWithActivity("openDownload");
}
void SDKManager::LBCloseDownload() {
    callWithActivity("closeDownload");
}
bool SDKManager::LBIsDownloadFinished() {
    // False also stands for a failed call, so it does not prove that a download is still running.
    return queryWithActivity(false, "isDownloadFinished");
}
bool SDKManager::LBIsTwloadFinished() {
    return queryWithActivity(false, "isTwloadFinished");
}
void SDKManager::LBGetDownloadProportion(std::shared_ptr<IDownloadProportionCallback> callback) {
    callWithActivity("getDownloadProportion", std::move(callback));
}
void SDKManager::LBShowDownloadRemainingRes() {
    callWithActivity("showDownloadRemainingRes");
}
int32_t SDKManager::LBSingleFileDownload(const std::string& filename) {
    // Returns -6 when the call itself raises; other values come from the SDK.
    return queryWithActivity(int32_t{-6}, "singleFileDownload", filename);
}
void SDKManager::LBOpenShowLoadAnimImmediately() {
    callWithActivity("openShowLoadAnimImmediately");
}
void SDKManager::LBCloseShowLoadAnimImmediately() {
    callWithActivity("closeShowLoadAnimImmediately");
}
int64_t SDKManager::LBGetCurrentDlSize() {
    // Zero is also the answer of a failed call, so a caller that divides by a size must allow for
    // it.
    return queryWithActivity(int64_t{0}, "getCurrentDlSize");
}
int64_t SDKManager::LBGetTotalSize() {
    return queryWithActivity(int64_t{0}, "getTotalSize");
}
int64_t SDKManager::LBGetTotalSize(bool compress) {
    return queryWithActivity(int64_t{0}, "getTotalSize", compress);
}
bool SDKManager::LBIsSmallPkg() {
    return queryWithActivity(false, "isSmallPkg");
}
void SDKManager::LBTwiceLoad() {
    callWithActivity("twiceLoad");
}
zozad::Text SDKManager::LBGetResCachePath() {
    // A failed call gives null, not an empty path.
    return queryWithActivity(zozad::Text(), "getResCachePath");
}
void SDKManager::LBSetResExtracting(bool isExtracting) {
    callWithActivity("setResExtracting", isExtracting);
}
void SDKManager::LBAllowPermission() {
    callWithActivity("allowPermission");
}
void SDKManager::LBSetGlobalSettingsInt(const std::string& key, int32_t value) {
    callWithActivity("setGlobalSettingsInt", key, value);
}
void SDKManager::LBSetGlobalSettingsBoolean(const std::string& key, bool value) {
    callWithActivity("setGlobalSettingsBoolean", key, value);
}
void SDKManager::LBQuitGame() {
    callWithActivity("quitGame");
}
void SDKManager::LBCancelHotUpdateDownload() {
    callWithActivity("cancelHotUpdateDownload");
}

// --- Analytics ------------------------------------------------------------------------------------

SDKManager::ThinkValue SDKManager::ConvertValue(const std::string& text) {
    std::string_view t = trim(text);
    if (equalsIgnoreCase(t, "true")) return true;
    if (equalsIgnoreCase(t, "false")) return false;
    // The float check decides whether the text counts as a number; the value itself is read as a
    // double, so "0.1" is not sent with a float's rounding.
    if (parseFloat32(text)) return parseDouble(text);
    return text;
}

void SDKManager::ThinkTrack(const std::string& eventName, const ThinkProperties* properties) {
    json props = toJson(properties);
    // Once the tracker has the server's time it stamps events itself. Until then the device's time
    // and zone offset are given explicitly with each event.
    if (IsCalibrateTime) {
        tracker()->track(eventName, props);
    } else {
        auto now = std::chrono::system_clock::now();
        tracker()->track(eventName, props, now, platform::localZoneOffsetHours(now));
    }
}

void SDKManager::ThinkTrack(const std::string& eventName, const std::string& k1, const std::string& v1,
                            const std::string& k2, const std::string& v2, const std::string& k3,
                            const std::string& v3, const std::string& k4, const std::string& v4,
                            const std::string& k5, const std::string& v5, const std::string& k6,
                            const std::string& v6, const std::string& k7, const std::string& v7,
                            const std::string& k8, const std::string& v8, const std::string& k9,
                            const std::string& v9, const std::string& k10, const std::string& v10,
                            const std::string& k11, const std::string& v11, const std::string& k12,
                            const std::string& v12, const std::string& k13, const std::string& v13,
                            const std::string& k14, const std::string& v14, const std::string& k15,
                            const std::string& v15, const std::string& k16, const std::string& v16,
                            const std::string& k17, const std::string& v17, const std::string& k18,
                            const std::string& v18, const std::string& k19, const std::string& v19,
                            const std::string& k20, const std::string& v20) {
    // Unused pairs are empty texts at the end, and the overload for lists stops at the first empty
    // key. The order of both lists must match.
    const std::vector<std::string> keys = {k1,  k2,  k3,  k4,  k5,  k6,  k7,  k8,  k9,  k10,
                                           k11, k12, k13, k14, k15, k16, k17, k18, k19, k20};
    const std::vector<std::string> values = {v1,  v2,  v3,  v4,  v5,  v6,  v7,  v8,  v9,  v10,
                                             v11, v12, v13, v14, v15, v16, v17, v18, v19, v20};
    ThinkTrack(eventName, keys, values);
}

void SDKManager::ThinkTrack(const std::string& eventName, const std::vector<std::string>& keys,
                            const std::vector<std::string>& values) {
    ThinkProperties properties;
    // Ends at the first empty key: with keys "a", "", "c" only "a" is sent. A key without a value
    // gets empty text, and an empty value does not end the list.
    for (std::size_t i = 0; i < keys.size() && !keys[i].empty(); ++i)
        AddProperty(properties, keys[i], ConvertValue(i < values.size() ? values[i] : std::string()));
    ThinkTrack(eventName, &properties);
}

void SDKManager::ThinkTrack(const std::string& eventName,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
    ThinkProperties properties;
    for (const auto& [key, text] : entries) {
        ThinkValue value = ConvertValue(text);
        // Must be read before the value is moved into the map on the next line.
        const bool number = std::holds_alternative<double>(value) || std::holds_alternative<float>(value);
        AddProperty(properties, key, std::move(value));
        // Numbers lose their spelling, so the text is sent as well: "level" with "07" gives level
        // 7 and level_orignal "07". An entry that already uses such a name counts as a duplicate
        // and throws.
        if (number) AddProperty(properties, key + "_orignal", text);
    }
    ThinkTrack(eventName, &properties);
}

void SDKManager::AddProperty(ThinkProperties& properties, const std::string& key, ThinkValue value) {
    // A repeated key throws before the event is sent, so a wrong list loses the whole event and
    // not just one value.
    if (!properties.emplace(key, std::move(value)).second)
        throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
}

void SDKManager::ThinkLogout() {
    tracker()->logout();
}

void SDKManager::ThinkUserSetOnce(const ThinkProperties& properties) {
    tracker()->userSetOnce(toJson(&properties));
}

void SDKManager::ThinkUserSetOnceTexts(const std::vector<std::pair<std::string, std::string>>& entries) {
    ThinkProperties properties;
    // Values are converted as for events, but numbers do not get the extra member with their
    // original text.
    for (const auto& [key, text] : entries) AddProperty(properties, key, ConvertValue(text));
    ThinkUserSetOnce(properties);
}

void SDKManager::ThinkLogin(const std::string& accountID) {
    // Comes before the time question, so the account is set even when the script's clock is
    // missing or fails.
    tracker()->login(accountID);
    ThinkLoginID = localEpochSeconds();
    auto call = luaNumberCall();  // a copy: the call may replace the hook
    if (!call) return;
    // The hook holds the function only for the call: released whether it returns or raises.
    double serverSeconds = 0;
    // Without the function the login stands and events keep the device's time.
    if (!call(SERVER_TIME_FUNCTION, serverSeconds)) return;
    // The limit keeps the product below in range: 9.2e15 seconds times 1000 is 9.2e18, just under
    // the largest 64-bit integer.
    if (!std::isfinite(serverSeconds) || std::fabs(serverSeconds) > 9.2e15)
        throw std::invalid_argument(std::string(SERVER_TIME_FUNCTION) + " gave no usable time");
    // Seconds become milliseconds with the fraction dropped: 1700000000.9 gives 1700000000000.
    tracker()->calibrateTime(static_cast<int64_t>(std::trunc(serverSeconds)) * 1000);
    // Set last, so a failure above leaves ThinkTrack sending the device's time with each event.
    IsCalibrateTime = true;
}

void SDKManager::SetUserId(const std::string& userId) {
    ThinkLogin(userId);
    SetBuglyUserId(userId);
}

void SDKManager::SetThinkOtherSDKID(const std::string& userId) {
    ThinkOtherSDKID = userId;
}

void SDKManager::ThinkTimeEvent(const std::string& eventName) {
    tracker()->timeEvent(eventName);
}

// --- Device activation ----------------------------------------------------------------------------

engine::Task<std::string> SDKManager::HttpPost(std::string url, std::string postData,
                                               std::size_t maxReplyBytes) {
    auto request =
        engine::net::WebRequest::Post(std::move(url), std::move(postData), "application/json;charset=utf-8");
    request->downloadHandler = std::make_shared<engine::net::DownloadHandlerBuffer>(maxReplyBytes);
    request->certificateHandler = std::make_shared<WebRequestSkipCertificate>();
    UpdateTimeouts::apply(*request);
    request->SendWebRequest();
    co_await request->completion();
    // A transport error is checked before the status, since without an answer the status says
    // nothing. Only 200 counts as success; even 201 or 204 throws.
    if (!request->error().empty()) throw std::runtime_error(request->error());
    if (request->responseCode() != 200)
        throw std::runtime_error("HTTP status " + std::to_string(request->responseCode()));
    co_return request->text();
}

// Keeps the scheme and host of the gate address and replaces the rest with ACTIVATE_PATH. Gives
// nothing for other schemes, for a host with upper-case letters or a port, and for an address
// without a slash after the host.
std::optional<std::string> SDKManager::ActivationUrl(const std::string& gateUrl) {
    // Scheme, two slashes, a host of lower-case letters, digits, dots and hyphens, and a slash.
    std::size_t at = gateUrl.starts_with("https://") ? 8 : gateUrl.starts_with("http://") ? 7 : 0;
    if (at == 0) return std::nullopt;
    std::size_t host = at;
    while (at < gateUrl.size()) {
        char c = gateUrl[at];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) break;
        ++at;
    }
    // at == host means the host is empty. The loop stops at the first character it does not allow,
    // so a colon before a port fails the slash test here.
    if (at == host || at >= gateUrl.size() || gateUrl[at] != '/') return std::nullopt;
    return gateUrl.substr(0, at + 1) + ACTIVATE_PATH;
}

// Searches the text instead of walking the JSON, so the member is found at any depth. {"active":
// 1} confirms, {"active":0} does not, and a quoted "1" is passed over because the value must start
// with a digit.
bool SDKManager::ActivationConfirmed(const std::string& answer) {
    // "active" in quotes, a colon, optional white space and one digit: the digit 1.
    static constexpr std::string_view member = "\"active\"";
    for (std::size_t at = answer.find(member); at != std::string::npos; at = answer.find(member, at + 1)) {
        std::size_t i = at + member.size();
        if (i >= answer.size() || answer[i] != ':') continue;
        ++i;
        while (i < answer.size() && isSpace(answer[i])) ++i;
        // The first occurrence followed by a digit decides; later ones are not looked at.
        if (i < answer.size() && std::isdigit(static_cast<unsigned char>(answer[i]))) return answer[i] == '1';
    }
    return false;
}

engine::Task<void> SDKManager::DeviceActivate() {
    if (GetSDKName() != "HaoLan") co_return;
    const std::string deviceId = GetDeviceID();
    // The device id itself is the key, so a device confirmed once is not announced again from this
    // installation.
    if (engine::Prefs::HasKey(deviceId)) co_return;
    const std::string gate = ServerUrlManager::GateServerUrl();
    if (gate.empty()) co_return;
    auto url = ActivationUrl(gate);
    if (!url) co_return;
    engine::Debug::Log("active URL: " + *url);
    std::exception_ptr failure;
    try {
        // Only over verified TLS: the device id does not travel in the clear.
        if (!url->starts_with("https://"))
            throw std::runtime_error("the activation address is not https: " + *url);
        // The body is built as JSON, so special characters in the id are escaped. After the wait
        // below no field of the manager is read; keep it so, because nothing here holds the
        // manager alive.
        engine::Task<std::string> post =
            HttpPost(*url, json{{"deviceId", deviceId}}.dump(), ACTIVATE_REPLY_LIMIT);
        std::string answer = co_await post;
        engine::Debug::Log("active result: " + answer);
        // The gate answers JSON; anything else is a failed answer, not a refusal.
        if (!json::accept(answer)) throw std::runtime_error("the answer is not JSON");
        if (ActivationConfirmed(answer)) {
            // Written only after a confirmed answer. A refusal or a failure leaves no mark, so the
            // next start-up tries again.
            engine::Prefs::SetInt(deviceId, 1);
            defaultTracker()->track("device_activiate", json::object());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) engine::Debug::LogError("active error: " + engine::describeException(failure));
}

// --- The SDK's callbacks --------------------------------------------------------------------------

void SDKManager::SDKListener::onPrivacyAgree() {
    DIDid::Debug("SDKListener : onPrivacyAgree");
    if (OnPrivacyAgree) OnPrivacyAgree();
}

void SDKManager::SDKListener::onPrivacyRefuse() {
    if (OnPrivacyRefuse) OnPrivacyRefuse();
}

void SDKManager::SDKListener::onInitSuccess() {
    // Holds the manager for the whole callback, because the completion run by OnSDKInitSuccess may
    // release the instance.
    const std::shared_ptr<SDKManager> held = SDKManager::InstancePtr();
    SDKManager& m = *held;
    m.ThinkTrack("client_prepare", ThinkProperties{{"sub_event_name", "quick_sdk_init"},
                                                   {"step_name", "end"},
                                                   {"duration", zozad::SecondsSince(ZOZAD::InitStartTime)},
                                                   {"result", "success"}});
    m.OnSDKInitSuccess();
}

void SDKManager::SDKListener::onInitFailed(const zozad::ErrorMsg& /*errMsg*/) {
    SDKManager::Instance().ThinkTrack("client_prepare",
                                      ThinkProperties{{"sub_event_name", "quick_sdk_init"},
                                                      {"step_name", "end"},
                                                      {"duration", zozad::SecondsSince(ZOZAD::InitStartTime)},
                                                      {"result", "fail"}});
    // The failure is recorded and the SDK is asked to start again. The completion given to InitSDK
    // stays stored until a start succeeds.
    ZOZAD::GetInstance().Init();
}

void SDKManager::SDKListener::onLoginSuccess(const zozad::UserInfo& userInfo) {
    auto& m = SDKManager::Instance();
    auto& sdk = ZOZAD::GetInstance();
    // Asked from the SDK anew and not through GetChannelID, so the script does not get a cached
    // value.
    std::string channel = sdk.GetChannel().value_or(std::string());
    if (channel == CHANNEL_WITH_GAME_ID)
        channel += "|" + sdk.GetConfigValue(XX_GAME_ID_KEY).value_or(std::string());
    zozad::Text cps = sdk.GetCPSCode();

    m.ThinkTrack("client_prepare", ThinkProperties{{"sub_event_name", "quick_user_verify"},
                                                   {"step_name", "end"},
                                                   {"duration", zozad::SecondsSince(ZOZAD::LoginStartTime())},
                                                   {"result", "success"}});
    // The same id goes out as an event and as a user property; the property is set once, so the
    // first login's value stays.
    ThinkProperties login{{"sdk_user_id", userInfo.uid.value_or(std::string())}};
    m.ThinkTrack("c_sdk_login", login);
    m.ThinkUserSetOnce(login);

    if (LuaStarted()) {
        // For this SDK name the script gets null in place of the user id and has to work from the
        // token. The order of the arguments is fixed by the Lua function's parameters.
        zozad::Text uid = m.GetSDKName() == "HaoLan" ? zozad::Text() : userInfo.uid;
        CallLua("LQuickSDKManager.OnLoginSuccess", {uid, std::string(DADav::APP_ID), userInfo.token, channel,
                                                    cps, userInfo.userName, userInfo.extMsg});
    } else {
        // Without Lua nobody could take the account, so this login is dropped and a new one is
        // requested.
        DIDid::Error("SDKListener : onLoginSuccess, bInitedLua == false, to relogin.");
        sdk.Login();
    }
}

void SDKManager::SDKListener::onLoginFailed(const zozad::ErrorMsg& /*errMsg*/) {
    SDKManager::Instance().ThinkTrack(
        "client_prepare", ThinkProperties{{"sub_event_name", "quick_user_verify"},
                                          {"step_name", "end"},
                                          {"duration", zozad::SecondsSince(ZOZAD::LoginStartTime())},
                                          {"result", "fail"}});
    ZOZAD::GetInstance().Login();
}

void SDKManager::SDKListener::onLogoutSuccess() {
    auto& m = SDKManager::Instance();
    // The tracker's account is cleared first, so the sdk_logout event is recorded after the
    // logout. The script hears of it before the new login opens.
    m.ThinkLogout();
    m.ThinkTrack("sdk_logout", nullptr);
    if (LuaStarted()) CallLua("LQuickSDKManager.OnLogout");
    ZOZAD::GetInstance().Login();
}

void SDKManager::SDKListener::onSwitchAccountSuccess(const zozad::UserInfo& /*userInfo*/) {
    // The script gets only the signal, without the new account's data.
    if (LuaStarted()) CallLua("LQuickSDKManager.OnSwitchAccountSuccess");
}

void SDKManager::SDKListener::onPaySuccess(const zozad::Text& cpOrderId, const zozad::Text& orderId,
                                           const zozad::Text& extraParam, const zozad::Text& msg) {
    // Goes through the text overload, so the message is converted like other values: "123" arrives
    // as a number and "true" as a boolean. A null message becomes empty text.
    SDKManager::Instance().ThinkTrack("client_paySuccess", "sub_event_name", "onPaySuccess", "step_name",
                                      "onPaySuccessBack", "jsonMsg", msg.value_or(std::string()));
    if (LuaStarted()) CallLua("LQuickSDKManager.OnPaySuccess", {cpOrderId, orderId, extraParam});
}

void SDKManager::SDKListener::onPayFail(const zozad::Text& cpOrderId, const zozad::Text& orderId,
                                        const zozad::Text& extraParam) {
    // A failed payment is passed to the script only; unlike a success it leaves no analytics event
    // here.
    if (LuaStarted()) CallLua("LQuickSDKManager.OnPayFailed", {cpOrderId, orderId, extraParam});
}

void SDKManager::SDKListener::onPayCancel(const zozad::Text& cpOrderId, const zozad::Text& orderId,
                                          const zozad::Text& extraParam) {
    if (LuaStarted()) CallLua("LQuickSDKManager.OnPayCancel", {cpOrderId, orderId, extraParam});
}

void SDKManager::SDKListener::onSucceed(const zozad::Text& infos) {
    DIDid::Debug("SDKListener : onSucceed " + infos.value_or(std::string()));
}

void SDKManager::SDKListener::onFailed(const zozad::Text& message) {
    DIDid::Error("SDKListener : onFailed, message:" + message.value_or(std::string()));
}

void SDKManager::SDKListener::onExitSuccess() {}

void SDKManager::SDKListener::onAccountRegister(const zozad::Text& /*userId*/,
                                                const zozad::Text& /*userName*/) {
    auto& m = SDKManager::Instance();
    m.ThinkTrack("sdk_register", nullptr);
    // Formatted in local time and stored as text without conversion. Set once, so a repeated
    // callback does not move the first registration time.
    m.ThinkUserSetOnce(
        {{"account_register_time", platform::formatLocalTime(std::chrono::system_clock::now())}});
}

}  // namespace ROZazuvi
