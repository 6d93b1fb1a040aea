// TcpClient as the scripts use it: a real Lua state with the bindings, against the game server.
#include "NetTestSupport.h"
#include "engine/lua/LuaState.h"

namespace nettest {
namespace {

// The base class is built first, so the server already listens when PORT is handed to the scripts.
// As a member of the derived class, the Lua state is destroyed before the base's player and
// server.
class LuaClient : public NetFixture {
protected:
    LuaClient() {
        lua.OpenLibs();
        lua.Bind();
        lua.DoString("PORT = " + std::to_string(server->port()));
    }
    engine::lua::LuaState lua;
};

// Runs the whole path from a script: callbacks are looked up in the table given to New, bodies go
// out and come back as Lua strings with zero and 255 bytes intact, and an error in a handler stays
// with its own message.
TEST_F(LuaClient, ScriptsConnectSendAndReceiveBytesThroughTheirTable) {
    lua.DoString(R"lua(
        Conn = { _name = "lua", _maxMessagePerFrame = 1, log = {} }
        function Conn:OnConnected() table.insert(self.log, "connected " .. tostring(self.client:Connected())) end
        function Conn:OnConnectFailed() table.insert(self.log, "failed") end
        function Conn:OnServerDisconnect() table.insert(self.log, "server end") end
        function Conn:OnClientDisconnect() table.insert(self.log, "client end") end
        function Conn:HandleServerMessage(code, id, body, delay)
            assert(self == Conn and math.type(delay) == "integer")
            table.insert(self.log, string.format("%x %d %q", code, id, body))
            if body == "boom" then error("script failed on " .. body) end
        end
        Conn.client = TcpClient.New(Conn)
        Conn.client:SetupServer("127.0.0.1", PORT)
        assert(Conn.client:ConnectionStatus() == EConnectionStatus.None)
        Conn.client:Connect(3000)
        function Log() return table.concat(Conn.log, "|") end
    )lua");
    ASSERT_TRUE(
        tickUntil([&] { return lua.Invoke<std::string>("Log").find("connected") != std::string::npos; }));
    // Capturing starts after the connect, so the counts below cover just the four requests.
    engine::LogCapture log;
    lua.DoString(R"lua(
        local c = Conn.client
        FirstId = c:AddRequest(0x7F000001, "a\0b\255")
        c:AddRequest(0x7F000001, "boom")
        c:AddRequest(0x7F000002, "secret\0body")
        c:AddRequest(0x7F000001, "")
    )lua");
    // %q prints the fourth body as two adjacent quotes, which no earlier entry contains. Answers
    // come in request order, so finding it means the other three are in the log too.
    ASSERT_TRUE(tickUntil([&] { return lua.Invoke<std::string>("Log").find("\"\"") != std::string::npos; }));
    // %q writes a zero byte as \0 and leaves byte 255 as it is. The "boom" entry is present
    // because the handler inserts it before raising its error, and messages 3 and 4 still follow.
    EXPECT_EQ(lua.Invoke<std::string>("Log"),
              "connected true|7f000001 1 \"a\\0b\xFF\"|7f000001 2 \"boom\"|7f000002 3 "
              "\"secret\\0body\"|7f000001 4 \"\"");
    // The log gives the code in decimal: 0x7F000001 is 2130706433.
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "lua HandleServerMessage " + std::to_string(0x7F000001u)),
              1u);
    EXPECT_TRUE(log.contains("script failed on boom"));

    lua.DoString("Conn.client:Disconnect(false)");
    // "client end" is 10 characters long. No frame runs after Disconnect, so the callback must
    // have come from inside that call.
    EXPECT_EQ(lua.Invoke<std::string>("Log").substr(lua.Invoke<std::string>("Log").size() - 10),
              "client end");
    lua.DoString("assert(Conn.client:ConnectionStatus() == EConnectionStatus.None)");
    lua.DoString("assert(EConnectionStatus.Connecting == 1 and EConnectionStatus.Disconnected == 4)");
}

// Missing fields leave the name empty and the quota at 10, while an explicit 0 is taken as a quota
// of its own and not as "unset".
TEST_F(LuaClient, ATableWithoutSettingsKeepsTheDefaults) {
    lua.DoString(R"lua(
        Bare = {}
        Bare.client = TcpClient.New(Bare)
        function BareClient() return Bare.client end
        Named = { _name = "hall", _maxMessagePerFrame = 0 }
        function NamedClient() return TcpClient.New(Named) end
    )lua");
    auto bare = lua.Invoke<std::shared_ptr<TcpClient>>("BareClient");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->Name, "");
    EXPECT_EQ(bare->MaxMessagePerFrame(), 10);
    auto named = lua.Invoke<std::shared_ptr<TcpClient>>("NamedClient");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Name, "hall");
    EXPECT_EQ(named->MaxMessagePerFrame(), 0);
    // No callbacks at all: messages are consumed and dropped.
    lua.DoString("Bare.client:SetupServer('127.0.0.1', PORT) Bare.client:Connect(3000)");
    // Connected() turns true without a frame, since the network thread sets the status.
    ASSERT_TRUE(waitFor([&] { return bare->Connected(); }));
    lua.DoString("Bare.client:AddRequest(0x7F000001, 'x')");
    ASSERT_TRUE(waitFor([&] { return bare->PendingMessageCount() == 1; }));
    tick();
    tick();
    EXPECT_EQ(bare->PendingMessageCount(), 0u);
}

TEST_F(LuaClient, TheLuaObjectAndTheLoopShareTheClient) {
    // The request is made while the connect may still be pending and is sent once it succeeds.
    // Shared keeps no reference to the client, so after c = nil the collector can take the Lua
    // object; the second pass frees what the first one finalized.
    lua.DoString(R"lua(
        Shared = { _name = "shared", got = 0 }
        function Shared:HandleServerMessage() self.got = self.got + 1 end
        local c = TcpClient.New(Shared)
        c:SetupServer("127.0.0.1", PORT)
        c:Connect(3000)
        c:AddRequest(0x7F000003, "3")
        c = nil
        collectgarbage()
        collectgarbage()
        function Got() return Shared.got end
    )lua");
    // The script let go of it; the loop keeps it alive and delivering.
    ASSERT_TRUE(tickUntil([&] { return lua.Invoke<int>("Got") == 3; }));
}

// A missing table, or a time-out no connect could meet, is an error of the script's call.
TEST_F(LuaClient, AMissingTableOrAZeroTimeOutIsAnArgumentError) {
    // Try compiles the text as a return expression and runs it under pcall, so a raised error
    // comes back as a string instead of reaching the C++ side. Client has to be global, because a
    // chunk made by load can't see the locals around it.
    lua.DoString(R"lua(
        function Try(code)
            local ok, err = pcall(load("return " .. code))
            return ok and "ok" or tostring(err)
        end
        Client = TcpClient.New({})
    )lua");
    struct Case {
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"TcpClient.New(nil)", "the script's table is missing"},
        {"TcpClient.New()", ""},
        {"Client:Connect(0)", "at least 1 ms"},
        {"Client:Connect(-1)", "at least 1 ms"},
    };
    for (const auto& c : cases) {
        const auto result = lua.Invoke<std::string>("Try", std::string(c.call));
        EXPECT_NE(result, "ok") << c.call;
        EXPECT_NE(result.find(c.error), std::string::npos) << c.call << ": " << result;
    }
}

}  // namespace
}  // namespace nettest
