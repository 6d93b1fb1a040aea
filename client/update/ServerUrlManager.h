#pragma once
// The hall (game) servers and the gate and pay server addresses. The version answer fills in the
// hall servers and may replace the gate and pay addresses; the gate address starts as the one of the
// publisher SDK's channel, chosen when the class is first used. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace ROZazuvi {

class ServerUrlManager {
public:
    static uint32_t HallServerCount();
    // The host and port of the hall server at `index`; std::out_of_range outside 0..count-1.
    static std::string GetHallServerUrl(int32_t index);
    static uint32_t GetHallServerPort(int32_t index);

    static std::string GateServerUrl();
    static void SetGateServerUrl(std::string url);
    static std::string PayServerUrl();
    static void SetPayServerUrl(std::string url);

    // The version answer's hall servers: the host and port of each, at the same index.
    static const std::vector<std::string>& HallServerAddrs();
    static const std::vector<uint32_t>& HallServerPorts();
    static void SetHallServers(std::vector<std::string> addrs, std::vector<uint32_t> ports);

    // Forgets every value; the next use starts from the built-in ones again (a new configuration).
    static void Reset();
};

}  // namespace ROZazuvi
