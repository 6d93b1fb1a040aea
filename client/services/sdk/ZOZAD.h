#pragma once
// The facade every caller reaches the publisher SDK through. Made on first use (on the main thread,
// during start-up) with the Android implementation, and kept until the process ends.
#include <chrono>
#include <memory>

#include "client/services/sdk/ZOZADImp.h"
#include "engine/core/Time.h"

namespace zozad {

class ZOZAD {
public:
    // The engine's date clock, so that the durations measured from the stamps follow the frame clock.
    using Clock = engine::FrameClock;

    static ZOZAD& GetInstance();
    // Tear-down (tests): the next GetInstance makes a new facade and implementation.
    static void ReleaseInstance();

    // Stamps of the latest Init and Login; the minimum time until then.
    static Clock::time_point LoginStartTime() { return sLoginStartTime; }
    static inline Clock::time_point InitStartTime = Clock::time_point::min();

    Text SDKName();

    void SetListener(std::shared_ptr<ZOZADListener> listener);
    void Init();
    void Login();
    void Logout();
    void Exit();
    void ExitGame();
    void ShowPrivacy();
    void LoginInfo(const Text& userInfo);
    void CreateRole(const GameRoleInfo& gameRoleInfo);
    void EnterGame(const GameRoleInfo& gameRoleInfo);
    void UpdateRole(const GameRoleInfo& gameRoleInfo);
    void Pay(const OrderInfo& orderInfo, const GameRoleInfo& gameRoleInfo);
    Text GetConfigValue(const std::string& key);
    Text UserId();
    Text GetDeviceId();
    Text GetChannel();
    Text ChannelVersion();
    Text SDKVersion();
    bool IsChannelHasExitDialog();
    Text GetCPSCode();
    void ShowCustomService();
    // "null" from the SDK is no OAID.
    Text GetOaid();
    Text GetIDFA();
    Text GetParentChannelType();
    // Fetched once; null (and asked again next time) when the SDK's text cannot be read.
    std::shared_ptr<const SDKInfo> GetSDKInfo();

private:
    static inline std::unique_ptr<ZOZAD> sInstance;
    static inline std::shared_ptr<ZOZADImp> sImp;
    static inline Clock::time_point sLoginStartTime = Clock::time_point::min();
};

// Seconds from `since` to now on the device clock; huge when `since` is the minimum time.
float SecondsSince(ZOZAD::Clock::time_point since);

}  // namespace zozad
