/*
 * Turns the SDK's text callbacks into the typed ones that a game listener handles. The Text
 * overloads read members out of the JSON, fill a record or an argument list, and call the typed
 * counterpart; some ignore the text or pass it on unread. Apart from onPayFailed they catch
 * nothing, so an exception while reading skips the typed callback and goes to the caller.
 */
#include "client/services/sdk/ZOZADListener.h"

#include <exception>

#include "client/services/sdk/JsonText.h"
#include "engine/core/Log.h"

namespace zozad {

void ZOZADListener::onExitSuccess(const Text& /*msg*/) {
    engine::Debug::Log("ZOZADListener  onExitSuccess");
    onExitSuccess();
}

void ZOZADListener::onLoginSuccess(const Text& msg) {
    JsonText in(msg);
    UserInfo info;
    info.uid = in.member("userId");
    info.token = in.member("userToken");
    info.userName = in.member("userName");
    info.extMsg = in.member("msg");
    onLoginSuccess(info);
}

void ZOZADListener::onSwitchAccountSuccess(const Text& msg) {
    JsonText in(msg);
    UserInfo info;
    info.uid = in.member("userId");
    info.token = in.member("userToken");
    info.userName = in.member("userName");
    // The "msg" member lands in errMsg here, but in extMsg after a login.
    info.errMsg = in.member("msg");
    onSwitchAccountSuccess(info);
}

void ZOZADListener::onInitFailed(const Text& msg) {
    JsonText in(msg);
    ErrorMsg error;
    // A missing message becomes an empty text, while onLoginFailed passes the absence on.
    error.errMsg = in.member("msg").value_or(std::string());
    onInitFailed(error);
}

void ZOZADListener::onLoginFailed(const Text& msg) {
    JsonText in(msg);
    ErrorMsg error;
    error.errMsg = in.member("msg");
    onLoginFailed(error);
}

void ZOZADListener::onPaySuccess(const Text& msg) {
    JsonText in(msg);
    // The raw text goes along as the last argument, so the listener can read further members
    // itself.
    onPaySuccess(in.member("cpOrderId"), in.member("orderId"), in.member("extraParam"), msg);
}

// The failure is reported even when its text cannot be read. The values start as empty strings and
// are filled in turn: if reading orderId throws, cpOrderId keeps what was read and the other two
// stay empty.
void ZOZADListener::onPayFailed(const Text& msg) {
    Text cpOrderId = std::string();
    Text orderId = std::string();
    Text extraParam = std::string();
    try {
        JsonText in(msg);
        cpOrderId = in.member("cpOrderId");
        orderId = in.member("orderId");
        extraParam = in.member("extraParam");
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("ZOZADListener  onPayFailed error: ") + e.what());
        extraParam = std::string();
    }
    // Outside the try, so an exception from the listener's own handler is not logged as a reading
    // error.
    onPayFail(cpOrderId, orderId, extraParam);
}

void ZOZADListener::onPayCancel(const Text& msg) {
    JsonText in(msg);
    onPayCancel(in.member("cpOrderId"), in.member("orderId"), in.member("extraParam"));
}

void ZOZADListener::onInitSuccess(const Text& /*msg*/) {
    engine::Debug::Log("ZOZADListener  onInitSuccess");
    onInitSuccess();
}

void ZOZADListener::onLogoutSuccess(const Text& /*msg*/) {
    onLogoutSuccess();
}
void ZOZADListener::onSuccess(const Text& infos) {
    onSucceed(infos);
}
void ZOZADListener::onFail(const Text& msg) {
    onFailed(msg);
}

}  // namespace zozad
