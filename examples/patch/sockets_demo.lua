-- Game-server connections: one WebSocket and one TCP connection to the game
-- server, a message each way on both, then a clean disconnect.
--
--   require("sockets_demo").run(done)                 -- the run's DEVSERVER
--   require("sockets_demo").run(done, { ws = "ws://127.0.0.1:9000/",
--                                       host = "127.0.0.1", tcpPort = 9001 })
--
-- The server answers each frame with the same frame. Events arrive in the
-- frame after they happen: connect, then messages, then disconnect. The TCP
-- message's body is encoded and decoded with System.IO's binary writer and
-- reader (big-endian, as game servers usually send numbers).
local SocketsDemo = {}

local GameSocket = Game.GameSocket
local IO = System.IO

local function say(text)
  print("sockets demo: " .. text)
end

-- "00 ff 41": the bytes of a body, for the log.
local function hex(body)
  local out = {}
  for i = 1, math.min(#body, 8) do out[#out + 1] = string.format("%02x", string.byte(body, i)) end
  if #body > 8 then out[#out + 1] = "..." end
  return table.concat(out, " ")
end

function SocketsDemo.run(done, servers)
  servers = servers or DEVSERVER
  if not servers then
    say("no game server in this run; skipped")
    return done()
  end
  GameSocket.StartSocket()

  local onConnect, onMessage, onDisconnect
  local function finish()
    GameSocket.OnSocketConnect = GameSocket.OnSocketConnect - onConnect
    GameSocket.OnMessageReceived = GameSocket.OnMessageReceived - onMessage
    GameSocket.OnSocketDisconnect = GameSocket.OnSocketDisconnect - onDisconnect
    GameSocket.SocketType = "WebSocket"
    say("done")
    done()
  end

  local opened = {}
  onConnect = function(name)
    opened[name] = true
    say("connected " .. name)
    if name == "Game" then
      GameSocket.SendMessage(1, "hello over WebSocket")
    else
      local w = IO.BinaryWriter.New(IO.ByteOrder.BigEndian)
      w:WriteUInt16(7)          -- seat
      w:WriteInt32(-250)        -- score
      w:WriteString16("lobby")  -- a 16-bit length, then the bytes
      GameSocket.SendMessage(name, 2, w.BaseStream:ToArray())
    end
  end
  onMessage = function(id, body)
    say("message " .. id .. " (" .. #body .. " bytes: " .. hex(body) .. ")")
    if id == 1 then
      GameSocket.Disconnect()
    elseif id == 2 then
      local r = IO.BinaryReader.New(body, IO.ByteOrder.BigEndian)
      local seat, score, room = r:ReadUInt16(), r:ReadInt32(), r:ReadString16()
      say("decoded seat " .. seat .. ", score " .. score .. ", room " .. room)
      GameSocket.Disconnect("Tcp")
    end
  end
  onDisconnect = function(name)
    if not opened[name] then
      say("cannot reach the server for " .. name)
      GameSocket.Disconnect(name)
      return finish()
    end
    say("disconnected " .. name)
    if name == "Game" then
      GameSocket.SocketType = "TcpSocket"
      GameSocket.Connect("Tcp", servers.host, servers.tcpPort)
    else
      finish()
    end
  end

  GameSocket.OnSocketConnect = GameSocket.OnSocketConnect + onConnect
  GameSocket.OnMessageReceived = GameSocket.OnMessageReceived + onMessage
  GameSocket.OnSocketDisconnect = GameSocket.OnSocketDisconnect + onDisconnect
  GameSocket.SocketType = "WebSocket"
  GameSocket.Connect(servers.ws, 0)
end

return SocketsDemo
