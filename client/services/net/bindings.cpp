// What the scripts reach of the game connection: TcpClient as the script's table of operations and
// its status values.
#include "client/services/net/TcpClient.h"
#include "engine/lua/Bind.h"

namespace lua = engine::lua;

// Names given as strings here are what the scripts call, so renaming a C++ method leaves them
// working, while changing a string breaks every script that uses it.
FISH_LUA_BINDINGS(Net) {
    using ROZazuvi::EConnectionStatus;
    using ROZazuvi::TcpClient;
    // A status added to EConnectionStatus needs its own pair here, or scripts cannot reach it by
    // name.
    r.enumeration<EConnectionStatus>("EConnectionStatus",
                                     {{"None", EConnectionStatus::None},
                                      {"Connecting", EConnectionStatus::Connecting},
                                      {"Connected", EConnectionStatus::Connected},
                                      {"ConnectFailed", EConnectionStatus::ConnectFailed},
                                      {"Disconnected", EConnectionStatus::Disconnected}});
    r.beginClass<TcpClient>("TcpClient")
        .staticFunction("New",
                        [](const lua::LuaTable& script) {
                            // Refused here, so a script's mistake shows at New and no client is
                            // built around an invalid table.
                            if (!script.valid())
                                throw std::invalid_argument("TcpClient.New: the script's table is missing");
                            // Handed out as a shared_ptr, so C++ code can hold the same client as
                            // the script.
                            return std::make_shared<TcpClient>(script);
                        })
        .method("SetupServer", &TcpClient::SetupServer)
        .method("Connect", &TcpClient::Connect)
        .method("Disconnect", &TcpClient::Disconnect)
        .method("AddRequest", &TcpClient::AddRequest)
        .method("Connected", &TcpClient::Connected)
        .method("ConnectionStatus", &TcpClient::ConnectionStatus);
}
