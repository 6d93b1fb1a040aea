#pragma once
// The one per-frame pump of the game connections: each frame it lets every registered TcpClient run
// its Update, which hands the connection's pending events and then a bounded number of received
// messages to its script table. Main thread only; made by the first TcpClient::Connect.
#include <memory>
#include <vector>

#include "client/core/helpers/Singleton.h"

namespace ROZazuvi {

class TcpClient;

class NetworkMessageLoop : public MonoSingleton<NetworkMessageLoop> {
public:
    // Joins `clients` at the start of the next frame; a pending removal is cancelled.
    void AddClient(const std::shared_ptr<TcpClient>& client);
    // Leaves `clients` at the start of the next frame; a pending addition is cancelled.
    void RemoveClient(const TcpClient* client);
    void RemovePendingClients();

    bool IsRegistered(const TcpClient* client) const;
    std::size_t ClientCount() const { return clients.size(); }

protected:
    void Init() override;
    void update() override;
    void onDestroy() override;

private:
    std::vector<std::shared_ptr<TcpClient>> clients, toAdd, toRemove;
};

}  // namespace ROZazuvi
