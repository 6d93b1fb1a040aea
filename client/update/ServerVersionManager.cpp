#include "client/update/ServerVersionManager.h"

#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/PackageDef.h"
#include "client/update/UpdateDialogs.h"

namespace ROZazuvi {

engine::Task<> ServerVersionManager::Init() {
    auto& bus = EventManager::Instance();
    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, 10.0f, false, false);
    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, 20.0f, false, false);
    co_return;
}

engine::Task<> ServerVersionManager::ShowConnectFail() {
    return UpdateDialogs::ShowConnectFail();
}

bool ServerVersionManager::CheckAppVersion() {
    ClientServices::current().ThinkTrack("hot_fix", {{"sub_event_name", "check_app_ver"},
                                                     {"step_name", "check_force_update"},
                                                     {"current_ver", PackageDef::AppVersion},
                                                     {"if_update", static_cast<float>(mForceUpdate)}});
    return mForceUpdate != 1;
}

}  // namespace ROZazuvi
