#include "client/update/ServerUrlManager.h"

#include <optional>
#include <stdexcept>

#include "client/core/app/ClientServices.h"
#include "client/update/DADav.h"

namespace ROZazuvi {

namespace {
struct Urls {
    std::vector<std::string> hallAddrs;
    std::vector<uint32_t> hallPorts;
    std::string gate;
    std::string pay;
};

std::optional<Urls>& stored() {
    static std::optional<Urls> u;
    return u;
}

// The built-in values, taken when the class is first used: the SDK has been initialised by then.
Urls& urls() {
    auto& u = stored();
    if (!u) {
        u.emplace();
        auto& services = ClientServices::current();
        std::string sdk = services.GetSDKName ? services.GetSDKName() : std::string();
        u->gate = sdk == "HaoLan" ? DADav::Hosts().versionBase() + "/haolanSdk/auth"
                                  : DADav::Hosts().gateBase() + "/orvanSdk/auth";
    }
    return *u;
}

size_t checked(int32_t index, size_t count) {
    if (index < 0 || static_cast<size_t>(index) >= count)
        throw std::out_of_range("hall server index " + std::to_string(index) + " of " +
                                std::to_string(count));
    return static_cast<size_t>(index);
}
}  // namespace

uint32_t ServerUrlManager::HallServerCount() {
    return static_cast<uint32_t>(urls().hallAddrs.size());
}

std::string ServerUrlManager::GetHallServerUrl(int32_t index) {
    auto& u = urls();
    return u.hallAddrs[checked(index, u.hallAddrs.size())];
}

uint32_t ServerUrlManager::GetHallServerPort(int32_t index) {
    auto& u = urls();
    return u.hallPorts[checked(index, u.hallPorts.size())];
}

std::string ServerUrlManager::GateServerUrl() {
    return urls().gate;
}
void ServerUrlManager::SetGateServerUrl(std::string url) {
    urls().gate = std::move(url);
}
std::string ServerUrlManager::PayServerUrl() {
    return urls().pay;
}
void ServerUrlManager::SetPayServerUrl(std::string url) {
    urls().pay = std::move(url);
}

const std::vector<std::string>& ServerUrlManager::HallServerAddrs() {
    return urls().hallAddrs;
}
const std::vector<uint32_t>& ServerUrlManager::HallServerPorts() {
    return urls().hallPorts;
}

void ServerUrlManager::SetHallServers(std::vector<std::string> addrs, std::vector<uint32_t> ports) {
    auto& u = urls();
    u.hallAddrs = std::move(addrs);
    u.hallPorts = std::move(ports);
}

void ServerUrlManager::Reset() {
    stored().reset();
}

}  // namespace ROZazuvi
