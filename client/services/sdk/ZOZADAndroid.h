#pragma once
// The publisher SDK on Android: static methods of "com.qkgames.sdk.ZOZAD" through the bridge, and a
// proxy of "com.qkgames.sdk.ISDKCallback" that replays the SDK's callbacks on the main thread.
#include <memory>

#include "client/services/sdk/ZOZADImp.h"
#include "platform/AndroidBridge.h"

namespace zozad {

class ZOZADAndroid : public ZOZADImp {
public:
    static constexpr const char* CLASS_NAME = "com.qkgames.sdk.ZOZAD";
    static constexpr const char* CALLBACK_INTERFACE = "com.qkgames.sdk.ISDKCallback";

    // Receives the SDK's callbacks on an SDK thread. Each one captures its arguments and is
    // delivered to the listener on the main thread at the next drain of the main-thread queue
    // (within the next frame), in the order the SDK made them; the SDK gets control back at once.
    class SDKCallback : public platform::JavaProxy {
    public:
        explicit SDKCallback(std::shared_ptr<ZOZADListener> listener);

    private:
        void deliver(std::function<void(ZOZADListener&)> fn);
        std::shared_ptr<ZOZADListener> mListener;
    };

    ZOZADAndroid();

    void init() override;
    void setListener(std::shared_ptr<ZOZADListener> listener) override;
    void login() override;
    void logout() override;
    void exit() override;
    void exitGame() override;
    void createRole(const GameRoleInfo& gameRoleInfo) override;
    void enterGame(const GameRoleInfo& gameRoleInfo) override;
    void updateRole(const GameRoleInfo& gameRoleInfo) override;
    void pay(const OrderInfo& orderInfo, const GameRoleInfo& gameRoleInfo) override;
    void showPrivacy() override;
    Text getConfigValue(const std::string& key) override;
    Text getUserId() override;
    Text getDeviceId() override;
    Text getChannel() override;
    Text getChannelVersion() override;
    Text getSDKVersion() override;
    bool isChannelHasExitDialog() override;
    void showCustomService() override;
    Text getOaid() override;
    Text getParentChannelType() override;
    Text getCPSCode() override;
    void loginInfo(const Text& userInfo) override;
    Text getSDKName() override;
    Text getIDFA() override;
    std::shared_ptr<const SDKInfo> getSDKInfo() override;

private:
    platform::AndroidJavaClass mClass;
    std::shared_ptr<const SDKInfo> mSDKInfo;
};

}  // namespace zozad
