/*
 * Hands SDK requests from the game to one shared implementation object and records when init and
 * login began. GetInstance has to run first, because it is what fills sImp, and the forwarding
 * methods use that pointer without a check. The instance, the implementation and the stamps are
 * static, so they are one set for the whole process. SecondsSince turns a stamp into an elapsed
 * time.
 */
#include "client/services/sdk/ZOZAD.h"

#include "client/services/sdk/ZOZADAndroid.h"

namespace zozad {

ZOZAD& ZOZAD::GetInstance() {
    if (!sInstance) {
        sInstance = std::make_unique<ZOZAD>();
        sImp = std::make_shared<ZOZADAndroid>();
    }
    return *sInstance;
}

// References obtained from GetInstance before this call dangle afterwards. The stamps go back to
// the minimum time, so a new facade starts as if neither Init nor Login had been called.
void ZOZAD::ReleaseInstance() {
    sInstance.reset();
    sImp.reset();
    InitStartTime = Clock::time_point::min();
    sLoginStartTime = Clock::time_point::min();
}

Text ZOZAD::SDKName() {
    return sImp->getSDKName();
}

void ZOZAD::SetListener(std::shared_ptr<ZOZADListener> listener) {
    sImp->setListener(std::move(listener));
}

void ZOZAD::Init() {
    // Stamped before the call, so time spent inside init counts, and a callback delivered during
    // it already finds the new stamp.
    InitStartTime = Clock::now();
    sImp->init();
}

void ZOZAD::Login() {
    // A repeated login overwrites the stamp, so the time is measured from the latest attempt.
    sLoginStartTime = Clock::now();
    sImp->login();
}

void ZOZAD::Logout() {
    sImp->logout();
}
void ZOZAD::Exit() {
    sImp->exit();
}
void ZOZAD::ExitGame() {
    sImp->exitGame();
}
void ZOZAD::ShowPrivacy() {
    sImp->showPrivacy();
}
void ZOZAD::LoginInfo(const Text& userInfo) {
    sImp->loginInfo(userInfo);
}
void ZOZAD::CreateRole(const GameRoleInfo& role) {
    sImp->createRole(role);
}
void ZOZAD::EnterGame(const GameRoleInfo& role) {
    sImp->enterGame(role);
}
void ZOZAD::UpdateRole(const GameRoleInfo& role) {
    sImp->updateRole(role);
}
void ZOZAD::Pay(const OrderInfo& order, const GameRoleInfo& role) {
    sImp->pay(order, role);
}
Text ZOZAD::GetConfigValue(const std::string& key) {
    return sImp->getConfigValue(key);
}
Text ZOZAD::UserId() {
    return sImp->getUserId();
}
Text ZOZAD::GetDeviceId() {
    return sImp->getDeviceId();
}
Text ZOZAD::GetChannel() {
    return sImp->getChannel();
}
Text ZOZAD::ChannelVersion() {
    return sImp->getChannelVersion();
}
Text ZOZAD::SDKVersion() {
    return sImp->getSDKVersion();
}
bool ZOZAD::IsChannelHasExitDialog() {
    return sImp->isChannelHasExitDialog();
}
Text ZOZAD::GetCPSCode() {
    return sImp->getCPSCode();
}
void ZOZAD::ShowCustomService() {
    sImp->showCustomService();
}
Text ZOZAD::GetOaid() {
    return sImp->getOaid();
}
Text ZOZAD::GetIDFA() {
    return sImp->getIDFA();
}
Text ZOZAD::GetParentChannelType() {
    return sImp->getParentChannelType();
}
std::shared_ptr<const SDKInfo> ZOZAD::GetSDKInfo() {
    return sImp->getSDKInfo();
}

float SecondsSince(ZOZAD::Clock::time_point since) {
    // In seconds as doubles: the minimum time is far enough back to overflow a count of ticks.
    using Seconds = std::chrono::duration<double>;
    double now = std::chrono::duration_cast<Seconds>(ZOZAD::Clock::now().time_since_epoch()).count();
    double then = std::chrono::duration_cast<Seconds>(since.time_since_epoch()).count();
    // Narrowed only after subtracting: near 1.7 billion seconds a float moves in steps of 128,
    // whereas 100.5 - 98.0 comes out as 2.5. The result is negative when `since` lies ahead of
    // now.
    return static_cast<float>(now - then);
}

}  // namespace zozad
