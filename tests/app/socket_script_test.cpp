// Game sockets end to end: the real gamehost binary runs a patch whose script
// talks to loopback WebSocket and TCP servers of this test, and the events it
// prints must come in the right order with the right bodies.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/tcp_test_server.h"
#include "support/ws_test_server.h"

namespace {

namespace fs = std::filesystem;
using gh::test::RunProcess;
using gh::test::TempDir;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Once this is inlined, GCC 12 at -O2 and above claims that the reallocating
// insert copies past the 4-byte head: a known false positive of its bounds
// tracking inside std::vector, silenced for this function only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
Bytes Frame(std::int16_t head, const Bytes& body) {
  auto length = static_cast<std::uint16_t>(body.size() + 2);
  auto id = static_cast<std::uint16_t>(head);
  Bytes out{static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
            static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

Bytes Pattern(size_t size, unsigned seed) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((i * 31 + seed) & 0xFF);
  return out;
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

unsigned Sum(const Bytes& body) {
  return std::accumulate(body.begin(), body.end(), 0u) % 65536;
}

// The script: it prints every event; the servers of the test lead the talk.
const char* kSocketMain = R"(
local S = Game.GameSocket
local function say(text) print("socket: " .. text) end
local function sum(body)
  local s = 0
  for i = 1, #body do s = (s + string.byte(body, i)) % 65536 end
  return s
end

function main()
  S.StartSocket()
  S.OnSocketConnect = function(name)
    say("connect " .. name)
    if name == "Game" then
      S.SendMessage(1, "hello")
    else
      S.SendMessage("Tcp", 5, string.rep(string.char(0, 7, 255), 20000))
    end
  end
  S.OnMessageReceived = function(id, body)
    say("message " .. id .. " " .. #body .. " " .. sum(body))
    if id == 40 then
      S.Connect(WS_URL, 0)            -- connected already: nothing happens
      S.SendMessage(2, "")            -- tells the server to close
    elseif id == 5 then
      S.Disconnect("Tcp")
      S.Disconnect("Tcp")             -- disconnected already: nothing happens
    end
  end
  S.OnSocketDisconnect = function(name)
    say("disconnect " .. name)
    if name == "Game" then
      S.SocketType = "TcpSocket"
      S.Connect("Tcp", "127.0.0.1", TCP_PORT)
    else
      Engine.Application.Quit(0)
    end
  end
  S.Connect(WS_URL, 0)
end
)";

TEST(SocketScript, TalksToWebSocketAndTcpServersInBothDirections) {
  gh::test::WsTestServer ws;
  gh::test::TcpTestServer tcp(gh::test::TcpTestServer::Options::Echo());
  TempDir patch, data;
  patch.Write("main.lua", "WS_URL = '" + ws.Url("/play") +
                              "'\nTCP_PORT = " + std::to_string(tcp.Port()) + "\n" + kSocketMain);

  // The server's side of the talk runs while the runner does.
  std::thread server([&] {
    if (!ws.WaitForMessages(0, 1, 30s)) return;
    // Three frames in one message; a frame split after its third byte; a
    // 70000-byte message of two whole frames and the start of a third.
    ws.Send(0, [] {
      Bytes b;
      for (std::int16_t id : {10, 11, 12}) {
        Bytes f = Frame(id, Pattern(static_cast<size_t>(id), id));
        b.insert(b.end(), f.begin(), f.end());
      }
      return b;
    }());
    Bytes split = Frame(20, Text("split"));
    ws.Send(0, Bytes(split.begin(), split.begin() + 3));
    ws.Send(0, Bytes(split.begin() + 3, split.end()));
    Bytes big;
    for (auto [id, size] : {std::pair<std::int16_t, size_t>{30, 30000}, {31, 30000}, {32, 9992}}) {
      Bytes f = Frame(id, Pattern(size, static_cast<unsigned>(id)));
      big.insert(big.end(), f.begin(), f.end());
    }
    ws.Send(0, Bytes(big.begin(), big.begin() + 70000));
    ws.Send(0, Bytes(big.begin() + 70000, big.end()));
    ws.Send(0, Frame(40, Text("bye")));
    if (!ws.WaitForMessages(0, 2, 30s)) return;
    ws.Close(0, 1000);
  });

  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--seconds", "30"}, 90s,
                      {"GAMEHOST_DATA_DIR=" + data.path().string()});
  server.join();
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto message = [](int id, size_t size, unsigned seed) {
    return "message " + std::to_string(id) + " " + std::to_string(size) + " " +
           std::to_string(Sum(Pattern(size, seed)));
  };
  Bytes tcpBody;
  for (int i = 0; i < 20000; ++i) tcpBody.insert(tcpBody.end(), {0, 7, 255});
  std::vector<std::string> expected = {
      "connect Game",
      message(10, 10, 10),
      message(11, 11, 11),
      message(12, 12, 12),
      "message 20 5 " + std::to_string(Sum(Text("split"))),
      message(30, 30000, 30),
      message(31, 30000, 31),
      message(32, 9992, 32),
      "message 40 3 " + std::to_string(Sum(Text("bye"))),
      "disconnect Game",
      "connect Tcp",
      "message 5 60000 " + std::to_string(Sum(tcpBody)),
      "disconnect Tcp",
  };
  EXPECT_EQ(gh::test::LinesWithPrefix(r.out, "socket: "), expected) << r.err;

  // What reached the servers: one WebSocket connection (the second Connect
  // did nothing) with the two frames, and the TCP frame.
  EXPECT_EQ(ws.Accepted(), 1u);
  EXPECT_EQ(ws.Target(0), "/play");
  auto messages = ws.Messages(0);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], Frame(1, Text("hello")));
  EXPECT_EQ(messages[1], Frame(2, {}));
  EXPECT_EQ(tcp.Received(0), Frame(5, tcpBody));
  EXPECT_NE(r.err.find("Socket Game is disconnect! valid = True"), std::string::npos) << r.err;
}

TEST(SocketScript, SamplePatchDemoAgainstTheEmbeddedGameServer) {
  TempDir patch, data;
  fs::copy_file(fs::path(GAMEHOST_SOURCE_DIR) / "examples" / "patch" / "sockets_demo.lua",
                patch.path() / "sockets_demo.lua");
  patch.Write("main.lua",
              "function main() require('sockets_demo').run(function() Engine.Application.Quit(0) "
              "end) end\n");
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--seconds", "30"}, 90s,
                      {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> expected = {
      "connected Game",
      "message 1 (20 bytes: 68 65 6c 6c 6f 20 6f 76 ...)",
      "disconnected Game",
      "connected Tcp",
      "message 2 (13 bytes: 00 07 ff ff ff 06 00 05 ...)",
      "decoded seat 7, score -250, room lobby",
      "disconnected Tcp",
      "done",
  };
  EXPECT_EQ(gh::test::LinesWithPrefix(r.out, "sockets demo: "), expected) << r.err;
}

}  // namespace
