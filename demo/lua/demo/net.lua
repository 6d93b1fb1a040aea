-- The game connection as the game uses it: the hall server from ServerUrlManager, a TcpClient made
-- with this table, a plain and an enciphered request, then one burst larger than the per-frame quota.
local net = { _name = "hall", _maxMessagePerFrame = 4, burst = 0, batches = {}, inFrame = 0 }

local ECHO, ECHO_ENCIPHERED, BURST = 0x7F000001, 0x7F000002, 0x7F000003
local BURST_SIZE = 12

local function log(fmt, ...)
    Demo.log("net: " .. string.format(fmt, ...))
end

-- Once a frame while the burst comes in: how many of its answers the frame before handed over.
local function countFrames()
    if net.inFrame > 0 then
        net.batches[#net.batches + 1] = net.inFrame
        net.inFrame = 0
    end
    if net.burst < BURST_SIZE then DOZuvora.Instance:AddDelayFrameCall(countFrames, 1) end
end

local function burstDone()
    net.batches[#net.batches + 1] = net.inFrame
    local most = math.max(table.unpack(net.batches))
    log("%d burst answers over %d frames (%s)", BURST_SIZE, #net.batches, table.concat(net.batches, "+"))
    if most <= net._maxMessagePerFrame + 1 and #net.batches >= 3 then
        log("the burst came within the quota of %d a frame", net._maxMessagePerFrame + 1)
    else
        log("the burst broke the quota: %d in one frame", most)
    end
    net.client:Disconnect(false)
end

function net:OnConnected()
    log("connected to %s:%d", self.host, self.port)
    log("request %d: plain echo", self.client:AddRequest(ECHO, "hello, plain"))
    log("request %d: enciphered echo", self.client:AddRequest(ECHO_ENCIPHERED, "hello, enciphered\0bytes"))
end

function net:OnConnectFailed()
    log("cannot connect to %s:%d", self.host, self.port)
end

function net:OnServerDisconnect()
    log("the server closed the connection")
end

function net:OnClientDisconnect()
    log("disconnected, status %d", self.client:ConnectionStatus())
end

function net:HandleServerMessage(code, requestId, body, delay)
    if code == BURST then
        self.burst = self.burst + 1
        self.inFrame = self.inFrame + 1
        if self.burst == BURST_SIZE then burstDone() end
        return
    end
    log("message %08X request %d, %d bytes: %q", code, requestId, #body, body)
    if code == ECHO_ENCIPHERED then
        log("request %d: a burst of %d", self.client:AddRequest(BURST, tostring(BURST_SIZE)), BURST_SIZE)
        countFrames()
    end
end

function net.run()
    if ServerUrlManager.HallServerCount == 0 then
        log("no hall server is known")
        return
    end
    net.host, net.port = ServerUrlManager.GetHallServerUrl(0), ServerUrlManager.GetHallServerPort(0)
    net.client = TcpClient.New(net)
    net.client:SetupServer(net.host, net.port)
    net.client:Connect(3000)
    log("connecting to the hall server %s:%d, status %d", net.host, net.port, net.client:ConnectionStatus())
end

return net
