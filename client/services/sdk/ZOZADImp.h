/*
 * Sets the contract between the facade and a platform's SDK: the facade holds an implementation
 * through this type and forwards its requests to it. Requests such as login or pay return nothing,
 * and their outcome arrives later through the listener given to setListener. Queries answer
 * directly.
 */
#pragma once
// The platform side of the publisher SDK facade.
#include <memory>

#include "client/services/sdk/ZOZADListener.h"
#include "client/services/sdk/ZOZADRecords.h"

namespace zozad {

class ZOZADImp {
public:
    // Virtual so that an implementation can be destroyed through a pointer to this base.
    virtual ~ZOZADImp() = default;

    virtual void init() = 0;
    virtual void setListener(std::shared_ptr<ZOZADListener> listener) = 0;
    virtual void login() = 0;
    virtual void logout() = 0;
    virtual void exit() = 0;
    virtual void exitGame() = 0;
    virtual void createRole(const GameRoleInfo& gameRoleInfo) = 0;
    virtual void enterGame(const GameRoleInfo& gameRoleInfo) = 0;
    virtual void updateRole(const GameRoleInfo& gameRoleInfo) = 0;
    virtual void pay(const OrderInfo& orderInfo, const GameRoleInfo& gameRoleInfo) = 0;
    virtual void showPrivacy() = 0;
    virtual Text getConfigValue(const std::string& key) = 0;
    virtual Text getUserId() = 0;
    virtual Text getDeviceId() = 0;
    virtual Text getChannel() = 0;
    virtual Text getChannelVersion() = 0;
    virtual Text getSDKVersion() = 0;
    virtual bool isChannelHasExitDialog() = 0;
    virtual void showCustomService() = 0;
    // An implementation returns no value, not a placeholder text, when there is no OAID.
    virtual Text getOaid() = 0;
    virtual Text getParentChannelType() = 0;
    virtual Text getCPSCode() = 0;
    virtual void loginInfo(const Text& userInfo) = 0;
    virtual Text getSDKName() = 0;
    virtual Text getIDFA() = 0;
    // May be null, so callers check before use; the record is shared and read-only.
    virtual std::shared_ptr<const SDKInfo> getSDKInfo() = 0;
};

}  // namespace zozad
