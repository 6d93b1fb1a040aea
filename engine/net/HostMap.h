#pragma once
// Where the web requests connect for a host name, instead of what the name resolves to: a local
// address (loopback only), so that a test server on 127.0.0.1 and a free port answers an address
// without a port. The request's host name stays what the server certificate is checked against.
// Process-wide and thread-safe; read when a request starts.
#include <string>
#include <utility>
#include <vector>

namespace engine::net {

class HostMap {
public:
    // `address` is "127.x.y.z:port" or "[::1]:port"; false (and `why`) for anything else, or for a
    // host name that is no plain name.
    static bool map(const std::string& host, const std::string& address, std::string& why);
    // Whether map would take the entry.
    static bool check(const std::string& host, const std::string& address, std::string& why);
    static void clear();
    // libcurl's connect-to entries, "host::address:port" for every port of the host.
    static std::vector<std::string> connectToEntries();
};

}  // namespace engine::net
