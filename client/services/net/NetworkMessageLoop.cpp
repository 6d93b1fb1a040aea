/*
 * Keeps the list of registered clients and pumps each one once per frame. Joins and leaves are
 * only noted in toAdd and toRemove, and update applies them before it runs any client, so
 * callbacks that register or leave do not change the list while it is walked. The shared pointers
 * keep a client alive as long as it is registered.
 */
#include "client/services/net/NetworkMessageLoop.h"

#include <algorithm>

#include "client/services/net/TcpClient.h"
#include "engine/core/Player.h"

namespace ROZazuvi {

namespace {
using List = std::vector<std::shared_ptr<TcpClient>>;
List::iterator find(List& list, const TcpClient* client) {
    return std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == client; });
}
}  // namespace

void NetworkMessageLoop::Init() {
    engine::Object::DontDestroyOnLoad(gameObject());
}

void NetworkMessageLoop::AddClient(const std::shared_ptr<TcpClient>& client) {
    if (!client) return;
    if (auto it = find(toRemove, client.get()); it != toRemove.end()) toRemove.erase(it);
    if (find(clients, client.get()) != clients.end() || find(toAdd, client.get()) != toAdd.end()) return;
    toAdd.push_back(client);
}

void NetworkMessageLoop::RemoveClient(const TcpClient* client) {
    // A client still in toAdd is not in clients, as AddClient refuses duplicates, so erasing it
    // here is enough.
    if (auto it = find(toAdd, client); it != toAdd.end()) {
        toAdd.erase(it);
        return;
    }
    auto it = find(clients, client);
    if (it == clients.end() || find(toRemove, client) != toRemove.end()) return;
    toRemove.push_back(*it);
}

void NetworkMessageLoop::RemovePendingClients() {
    if (toRemove.empty()) return;
    // Walked from the back so that an erase does not shift entries still to be checked.
    for (std::size_t i = clients.size(); i-- > 0;)
        if (find(toRemove, clients[i].get()) != toRemove.end())
            clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
    toRemove.clear();
}

bool NetworkMessageLoop::IsRegistered(const TcpClient* client) const {
    return std::any_of(clients.begin(), clients.end(), [&](const auto& c) { return c.get() == client; });
}

void NetworkMessageLoop::update() {
    RemovePendingClients();
    if (!toAdd.empty()) {
        clients.insert(clients.end(), toAdd.begin(), toAdd.end());
        toAdd.clear();
    }
    engine::Player* player = engine::Player::current();
    // With a fixed time step, each client may hold the frame for up to 500 ms until its connection
    // attempt has reported.
    if (player && player->fixedTime())
        for (auto& client : clients) client->SettleForFixedStep(std::chrono::milliseconds(500));
    for (std::size_t i = 0; i < clients.size(); ++i) {
        std::shared_ptr<TcpClient> client = clients[i];  // alive through its own callbacks
        client->Update();
        // Ended for good (Disconnect(true), callbacks released): nothing of it is left to pump.
        if (client->Finished()) RemoveClient(client.get());
    }
}

void NetworkMessageLoop::onDestroy() {
    MonoSingleton<NetworkMessageLoop>::onDestroy();
    toAdd.clear();
    RemovePendingClients();
    // Moved to a local list first, so clients is already empty while the connections are ended.
    List remaining = std::move(clients);
    clients.clear();
    for (auto& client : remaining) client->Disconnect(true);
}

}  // namespace ROZazuvi
