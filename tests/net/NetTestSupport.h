#pragma once
// A player, a real game server on 127.0.0.1 (free port), and recording callbacks for TcpClient.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/services/net/NetworkMessageLoop.h"
#include "client/services/net/TcpClient.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "tools/gameserver/GameServer.h"

namespace nettest {

using namespace ROZazuvi;
using namespace std::chrono_literals;

inline const std::string kKeyText = "T3stKeyOfSixteen";
inline constexpr uint32_t kDelta = 0x5A17C3E9u;

struct Message {
    uint32_t code;
    uint32_t requestId;
    std::string body;
    int32_t delay;
    long frame;
};

// What a client's callbacks saw, in order, with the frame each came in.
struct Recorder {
    std::vector<std::string>
        events;  // "connected", "connect failed", "server disconnect", "client disconnect"
    std::vector<Message> messages;
    const long* frameNo = nullptr;  // the fixture's frame counter
    std::function<void(const Message&)> onMessage;
    long frame() const { return frameNo ? *frameNo : 0; }

    TcpClientCallbacks callbacks() {
        TcpClientCallbacks cb;
        cb.HandleServerMessage = [this](uint32_t code, uint32_t id, std::string_view body, int32_t delay) {
            messages.push_back({code, id, std::string(body), delay, frame()});
            events.push_back("message");
            if (onMessage) onMessage(messages.back());
        };
        cb.OnConnected = [this] { events.push_back("connected"); };
        cb.OnConnectFailed = [this] { events.push_back("connect failed"); };
        cb.OnServerDisconnect = [this] { events.push_back("server disconnect"); };
        cb.OnClientDisconnect = [this] { events.push_back("client disconnect"); };
        return cb;
    }
    std::size_t count(const std::string& e) const {
        std::size_t n = 0;
        for (auto& x : events) n += x == e;
        return n;
    }
    std::vector<std::size_t> messagesPerFrame(long first, long last) const {
        std::vector<std::size_t> out(static_cast<std::size_t>(last - first + 1));
        for (auto& m : messages)
            if (m.frame >= first && m.frame <= last) ++out[static_cast<std::size_t>(m.frame - first)];
        return out;
    }
};

inline std::string text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class NetFixture : public ::testing::Test {
protected:
    NetFixture() {
        TcpClient::SetCipher(kKeyText, kDelta);
        gameserver::GameServer::Options o;
        o.keyText = kKeyText;
        o.delta = kDelta;
        server = std::make_unique<gameserver::GameServer>(o);
        EXPECT_TRUE(server->start());
    }

    std::shared_ptr<TcpClient> makeClient(Recorder& rec, int quota = 10, std::string name = "game") {
        auto c = std::make_shared<TcpClient>(std::move(name), quota, rec.callbacks());
        c->SetupServer("127.0.0.1", server->port());
        rec.frameNo = &frameNo;
        return c;
    }

    // One frame of the player, counted.
    void tick() {
        ++frameNo;
        player.tick();
    }
    // Frames (with a short real pause between them) until the condition holds; false after 5 s.
    bool tickUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            tick();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Waits without running frames, so that what arrives piles up in the client's queue.
    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Connects and runs frames until this connection's OnConnected came.
    bool connect(const std::shared_ptr<TcpClient>& c, Recorder& rec) {
        const std::size_t before = rec.count("connected");
        c->Connect(3000);
        return tickUntil([&] { return rec.count("connected") > before; });
    }
    static std::string_view sv(const std::string& s) { return s; }

    engine::Player player{engine::Player::Options::fixed(0.02)};
    std::unique_ptr<gameserver::GameServer> server;
    long frameNo = 0;
};

}  // namespace nettest
