#pragma once
// What the publisher SDK reports, on the main thread. The overridable operations receive parsed
// records; the parse entries below them take the callbacks' raw JSON texts.
#include "client/services/sdk/ZOZADRecords.h"

namespace zozad {

class ZOZADListener {
public:
    virtual ~ZOZADListener() = default;

    virtual void onPrivacyAgree() = 0;
    virtual void onPrivacyRefuse() = 0;
    virtual void onInitSuccess() = 0;
    virtual void onInitFailed(const ErrorMsg& message) = 0;
    virtual void onLoginSuccess(const UserInfo& userInfo) = 0;
    virtual void onLoginFailed(const ErrorMsg& errMsg) = 0;
    virtual void onLogoutSuccess() = 0;
    virtual void onSwitchAccountSuccess(const UserInfo& userInfo) = 0;
    virtual void onPaySuccess(const Text& cpOrderId, const Text& orderId, const Text& extraParam,
                              const Text& msg) = 0;
    virtual void onPayFail(const Text& cpOrderId, const Text& orderId, const Text& extraParam) = 0;
    virtual void onPayCancel(const Text& cpOrderId, const Text& orderId, const Text& extraParam) = 0;
    virtual void onSucceed(const Text& infos) = 0;
    virtual void onFailed(const Text& message) = 0;
    virtual void onExitSuccess() = 0;
    virtual void onAccountRegister(const Text& /*userId*/, const Text& /*userName*/) {}
    virtual void onExitSuccess(const Text& msg);

    // Parse entries. A text that is not a JSON object raises, except for onPayFailed, which logs
    // and goes on with empty texts.
    void onLoginSuccess(const Text& msg);
    void onSwitchAccountSuccess(const Text& msg);
    void onInitFailed(const Text& msg);
    void onLoginFailed(const Text& msg);
    void onPaySuccess(const Text& msg);
    void onPayFailed(const Text& msg);
    void onPayCancel(const Text& msg);
    void onInitSuccess(const Text& msg);
    void onLogoutSuccess(const Text& msg);
    void onSuccess(const Text& infos);
    void onFail(const Text& msg);
};

}  // namespace zozad
