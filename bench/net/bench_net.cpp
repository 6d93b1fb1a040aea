// Echo round trips of 64-byte bodies with 64 in flight against the local game server, in one run:
//   RawAsio:          a plain Asio client exchanging the same frames (the ceiling)
//   TcpClientPlain:   TcpClient and the message loop, ticking as fast as it can, quota 1000, a C++ handler
//   TcpClientEnciphered: the same with enciphered answers
//   TcpClientLua:     the same as plain with the handler in Lua (it sends the next request itself)
// Each iteration is 1000 answers; items/s is messages per second. The ratio to RawAsio is printed last.
#include <benchmark/benchmark.h>

#include <asio.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "client/services/net/NetworkMessageLoop.h"
#include "client/services/net/TcpClient.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"
#include "tools/gameserver/GameServer.h"

namespace {

using namespace ROZazuvi;

constexpr int kInFlight = 64;
constexpr int kPerIteration = 1000;
const std::string kBody(64, 'b');
const std::string kKey = "BenchKeySixteen!";
constexpr uint32_t kDelta = 0x3C6EF372u;

gameserver::GameServer& server() {
    static gameserver::GameServer s([] {
        gameserver::GameServer::Options o;
        o.keyText = kKey;
        o.delta = kDelta;
        return o;
    }());
    static const bool started = s.start();
    (void)started;
    return s;
}

// Made and torn down by main, before the engine's own statics go.
engine::Player* gPlayer = nullptr;
engine::Player& player() {
    return *gPlayer;
}

void record(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kPerIteration);
}

void BM_RawAsio(benchmark::State& state) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect({asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(server().port())});
    s.set_option(asio::ip::tcp::no_delay(true));
    const auto frame = gameserver::encodeFrame(0xE7B4, 1, gameserver::Echo,
                                               {reinterpret_cast<const uint8_t*>(kBody.data()), kBody.size()},
                                               static_cast<uint32_t>(kBody.size()));
    for (int i = 0; i < kInFlight; ++i) asio::write(s, asio::buffer(frame));
    std::array<uint8_t, 20> header{};
    std::vector<uint8_t> body(1 << 16);
    for (auto _ : state) {
        for (int n = 0; n < kPerIteration; ++n) {
            asio::read(s, asio::buffer(header));
            const uint32_t len = uint32_t(header[16]) << 24 | uint32_t(header[17]) << 16 |
                                 uint32_t(header[18]) << 8 | header[19];
            asio::read(s, asio::buffer(body.data(), len));
            asio::write(s, asio::buffer(frame));
        }
    }
    for (int i = 0; i < kInFlight; ++i) {  // drain what is still in flight
        asio::read(s, asio::buffer(header));
        asio::read(s, asio::buffer(body.data(), kBody.size()));
    }
    record(state);
}

void runClient(benchmark::State& state, uint32_t code, const std::string& name) {
    TcpClient::SetCipher(kKey, kDelta);
    long got = 0;
    std::shared_ptr<TcpClient> client;
    TcpClientCallbacks cb;
    cb.HandleServerMessage = [&](uint32_t c, uint32_t, std::string_view, int32_t) {
        ++got;
        client->AddRequest(c, kBody);
    };
    client = std::make_shared<TcpClient>(name, 1000, cb);
    client->SetupServer("127.0.0.1", server().port());
    client->Connect(3000);
    while (!client->Connected()) player().tick();
    for (int i = 0; i < kInFlight; ++i) client->AddRequest(code, kBody);
    for (auto _ : state) {
        const long target = got + kPerIteration;
        while (got < target) player().tick();
    }
    client->Disconnect(true);
    player().tick();
    record(state);
}

void BM_TcpClientPlain(benchmark::State& state) {
    runClient(state, gameserver::Echo, "TcpClientPlain");
}
void BM_TcpClientEnciphered(benchmark::State& state) {
    runClient(state, gameserver::EchoEnciphered, "TcpClientEnciphered");
}

void BM_TcpClientLua(benchmark::State& state) {
    engine::lua::LuaState lua;
    lua.OpenLibs();
    lua.Bind();
    lua.DoString("PORT = " + std::to_string(server().port()) + R"lua(
        Echo = { _name = "bench lua", _maxMessagePerFrame = 1000, got = 0 }
        function Echo:HandleServerMessage(code, id, body, delay)
            self.got = self.got + 1
            self.client:AddRequest(code, body)
        end
        function Echo:OnConnected() self.up = true end
        Echo.client = TcpClient.New(Echo)
        Echo.client:SetupServer("127.0.0.1", PORT)
        Echo.client:Connect(3000)
        function Got() return Echo.got end
        function Up() return Echo.up == true end
        function Start(n) for i = 1, n do Echo.client:AddRequest(0x7F000001, string.rep("b", 64)) end end
        function Stop() Echo.client:Disconnect(true) end
    )lua");
    while (!lua.Invoke<bool>("Up")) player().tick();
    lua.Call("Start", kInFlight);
    for (auto _ : state) {
        const long target = lua.Invoke<long>("Got") + kPerIteration;
        while (lua.Invoke<long>("Got") < target) player().tick();
    }
    lua.Call("Stop");
    player().tick();
    record(state);
}

BENCHMARK(BM_RawAsio)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TcpClientPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TcpClientEnciphered)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TcpClientLua)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints each run and keeps its messages per second for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.real_accumulated_time > 0)
                rates[r.benchmark_name()] =
                    static_cast<double>(r.iterations) * kPerIteration / r.real_accumulated_time;
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    engine::Player owner(engine::Player::Options{});  // real time: frames as fast as they come
    gPlayer = &owner;
    server();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double raw = 0;
    for (const auto& [name, rate] : reporter.rates)
        if (name.rfind("BM_RawAsio", 0) == 0) raw = rate;
    for (const auto& [name, rate] : reporter.rates)
        std::printf("%-34s %10.0f msg/s  %.2f of the raw Asio client\n", name.c_str(), rate,
                    raw > 0 ? rate / raw : 0.0);
    server().stop();
    benchmark::Shutdown();
    return 0;
}
