// The reliability suite: the real runner against loopback peers that
// misbehave. Each run connects one script to many faulty peers at once (game
// servers over WebSocket and TCP, a back end over HTTP); the script prints a
// line per outcome, and the test checks that every fault reached the script
// exactly once as its documented outcome, that frames kept coming, and that
// the process's memory stayed bounded next to a calm run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/framework/config_data_set.h"
#include "support/hostile_peer.h"
#include "support/process.h"

namespace {

using gh::test::HostilePeer;
using gh::test::ProcessResult;
using gh::test::RunProcess;
using gh::test::TempDir;
using Connection = HostilePeer::Connection;
using Bytes = HostilePeer::Bytes;
using namespace std::chrono_literals;

constexpr std::uint8_t kText = 0x1, kBinary = 0x2, kContinuation = 0x0, kClose = 0x8, kPing = 0x9;
constexpr int kMaxMessagesPerFrame = 200;

Bytes B(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  std::size_t size = 0;
  for (const auto& p : parts) size += p.size();
  Bytes out(size);  // sized once: GCC 12 warns falsely about inserts into short vectors
  auto at = out.begin();
  for (const auto& p : parts) at = std::copy(p.begin(), p.end(), at);
  return out;
}
Bytes GameFrame(std::int16_t id, std::string_view body) {
  return HostilePeer::GameFrame(id, B(body));
}

std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Frames the runner reports at the end ("stopped after N frames").
long FramesRun(const ProcessResult& r) {
  std::smatch m;
  static const std::regex pattern("stopped after ([0-9]+) frames");
  return std::regex_search(r.err, m, pattern) ? std::stol(m[1]) : -1;
}

// A patch whose configuration has quick network bounds, run for `seconds`.
// AddressSanitizer keeps freed memory aside (256 MB by default), which would
// hide what the host itself holds: the child keeps little of it.
ProcessResult RunPatch(const std::string& main, double seconds) {
  TempDir patch, data;
  patch.Write("main.lua", main);
  nlohmann::json config = gh::ConfigDataSet::Defaults().raw();
  config["Socket"] = {{"ConnectTimeoutSeconds", 2},
                      {"CloseTimeoutSeconds", 1},
                      {"MaxMessagesPerFrame", kMaxMessagesPerFrame},
                      {"MaxQueuedBytes", 256 * 1024},
                      {"MaxSendQueueBytes", 1024 * 1024}};
  patch.Write("config.json", config.dump(2));
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                            ":quarantine_size_mb=16:thread_local_quarantine_size_kb=256";
  std::ostringstream limit;
  limit << seconds;
  return RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--seconds", limit.str()}, 120s,
                    {"GAMEHOST_DATA_DIR=" + data.path().string(), asanOptions});
}

// The peak memory of a run that does nothing, beside which the hostile runs are measured.
long CalmPeakKb() {
  ProcessResult calm = RunPatch("function main() end\n", 1);
  EXPECT_EQ(calm.exitCode, 0) << calm.err;
  return calm.maxRssKb;
}

// Peers that break the rules of the WebSocket and TCP game servers, by name.
struct GameServerFaults {
  std::map<std::string, std::unique_ptr<HostilePeer>> peers;

  void Add(const std::string& name, HostilePeer::Behaviour behaviour) {
    peers[name] = std::make_unique<HostilePeer>(std::move(behaviour));
  }
  static HostilePeer::Behaviour WebSocket(std::function<void(Connection&)> then) {
    return [then](Connection& c) {
      if (c.AcceptWebSocket()) then(c);
    };
  }
  // Over WebSocket, one binary message; over TCP, the bytes as they are.
  static bool Send(Connection& c, bool ws, const Bytes& bytes) {
    return c.Write(ws ? HostilePeer::WsFrame(kBinary, bytes) : bytes);
  }

  GameServerFaults() {
    for (bool ws : {true, false}) {
      const std::string t = ws ? "ws_" : "tcp_";
      auto open = [ws](std::function<void(Connection&)> then) -> HostilePeer::Behaviour {
        return [ws, then](Connection& c) {
          if (!ws || c.AcceptWebSocket()) then(c);
        };
      };
      // A length field of 1: malformed, the connection ends.
      Add(t + "garbage", open([ws](Connection& c) {
            Send(c, ws, Bytes{0x00, 0x01, 0xde, 0xad, 0xbe, 0xef});
            c.Stall(30s);
          }));
      // The head of a 65533-byte body, ten bytes of it, then nothing: no message, no end.
      Add(t + "stall", open([ws](Connection& c) {
            Send(c, ws, Concat({Bytes{0xff, 0xff, 0x00, 0x0b}, B("0123456789")}));
            c.Stall(30s);
          }));
      // One frame, one byte at a time (over WebSocket, one message per byte).
      Add(t + "bytes", open([ws](Connection& c) {
            for (std::uint8_t byte : GameFrame(ws ? 21 : 22, "byte by byte")) {
              if (!Send(c, ws, Bytes{byte})) return;
              std::this_thread::sleep_for(2ms);
            }
            c.Stall(30s);
          }));
      // Frames as fast as the client takes them.
      Add(t + "flood", open([ws](Connection& c) {
            Bytes frames;
            for (int i = 0; i < 64; ++i)
              frames = Concat({frames, GameFrame(ws ? 30 : 31, std::string(60, 'f'))});
            Bytes message = ws ? HostilePeer::WsFrame(kBinary, frames) : frames;
            while (!c.Stopping() && c.Write(message)) {
            }
          }));
      // Ends its side at once.
      Add(t + "halfclose", open([](Connection& c) {
            c.ShutdownWrite();
            c.Stall(30s);
          }));
      // Never reads what the script sends.
      Add(t + "deaf", open([](Connection& c) { c.Stall(30s); }));
    }
    // WebSocket only: garbage instead of the upgrade answer, and instead of TLS.
    Add("ws_nohandshake", [](Connection& c) {
      c.ReadRequestHead();
      c.Write("HTTP/1.0 200 OK but not\r\n\xff\xfe\r\n\r\n");
      c.Stall(30s);
    });
    Add("wss_garbage", [](Connection& c) {
      c.ReadSome(200ms);
      c.Write(std::string(64, '\x17'));
      c.Stall(30s);
    });
    // A frame in a text message; a frame after two thousand pings.
    Add("ws_text", WebSocket([](Connection& c) {
          c.Write(HostilePeer::WsFrame(kText, GameFrame(40, "in a text message")));
          c.DrainUntilClosed(30s);
        }));
    Add("ws_pings", WebSocket([](Connection& c) {
          Bytes pings;
          for (int i = 0; i < 2000; ++i)
            pings = Concat({pings, HostilePeer::WsFrame(kPing, B("p"))});
          c.Write(pings);
          c.Write(HostilePeer::WsFrame(kBinary, GameFrame(50, "after the pings")));
          c.DrainUntilClosed(30s);
        }));
    // Protocol violations, then silence: the client's Close(1002) is never answered.
    const Bytes hi = B("hi");
    const std::vector<std::pair<std::string, Bytes>> violations = {
        {"ws_masked", HostilePeer::WsFrame(kBinary, hi, {.masked = true})},
        {"ws_badutf8", HostilePeer::WsFrame(kText, Bytes{0xc3, 0x28})},
        {"ws_reserved", HostilePeer::WsFrame(kBinary, hi, {.rsv = 2})},
        {"ws_continuation", HostilePeer::WsFrame(kContinuation, hi)},
        {"ws_close1", HostilePeer::WsFrame(kClose, Bytes{0x03})},
        {"ws_len62", HostilePeer::WsHead(kBinary, std::uint64_t{1} << 62)},
    };
    for (const auto& [name, bytes] : violations)
      Add(name, WebSocket([bytes](Connection& c) {
            c.Write(bytes);
            c.Stall(30s);
          }));
  }

  std::string Url(const std::string& name) const {
    const HostilePeer& peer = *peers.at(name);
    if (name.rfind("wss_", 0) == 0) return peer.Url("wss");
    if (name.rfind("ws_", 0) == 0) return peer.Url("ws");
    return std::to_string(peer.Port());
  }
};

// The script of the game-server run: every fault a named client, events printed.
std::string GameServerScript(const GameServerFaults& faults) {
  std::string connects;
  for (const auto& [name, peer] : faults.peers) {
    if (name.rfind("tcp_", 0) == 0)
      connects += "  S.SocketType = 'TcpSocket'; S.Connect('" + name + "', '127.0.0.1', " +
                  faults.Url(name) + ")\n";
    else
      connects += "  S.SocketType = 'WebSocket'; S.Connect('" + name + "', '" + faults.Url(name) +
                  "', 0)\n";
  }
  return R"(
local S = Game.GameSocket
local function say(text) print("hostile: " .. text) end
local floodFrame, floodCount = {}, {}
local deafBody = string.rep("d", 60000)

function main()
  S.StartSocket()
  S.OnSocketConnect = function(name)
    say("connect " .. name)
    if name == "ws_deaf" or name == "tcp_deaf" then
      -- 5000 frames of 60 kB (300 MB) to a server that reads nothing.
      for i = 1, 5000 do
        if not S.SendMessage(name, 9, deafBody) then say("refused " .. name) return end
      end
      say("all taken " .. name)
    end
  end
  S.OnSocketDisconnect = function(name) say("disconnect " .. name) end
  S.OnMessageReceived = function(id, body)
    if id == 30 or id == 31 then
      -- Per frame: how many flood messages it raised.
      local frame = Engine.Time.frameCount
      if floodFrame[id] ~= frame then
        if floodFrame[id] then say("flood " .. id .. " " .. floodCount[id]) end
        floodFrame[id], floodCount[id] = frame, 0
      end
      floodCount[id] = floodCount[id] + 1
      return
    end
    say("message " .. id .. " " .. body)
  end
)" + connects +
         "end\n";
}

TEST(HostilePeers, GameServersThatMisbehaveReachTheScriptOnceEachWithFramesAndMemoryBounded) {
  const long calmKb = CalmPeakKb();
  GameServerFaults faults;
  ProcessResult r = RunPatch(GameServerScript(faults), 8);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = gh::test::LinesWithPrefix(r.out, "hostile: ");

  for (const char* t : {"ws_", "tcp_"}) {
    SCOPED_TRACE(t);
    const std::string p = t;
    // Malformed frame, half-close: connected, then one end.
    for (const char* name : {"garbage", "halfclose"}) {
      EXPECT_EQ(CountOf(lines, "connect " + p + name), 1u) << name;
      EXPECT_EQ(CountOf(lines, "disconnect " + p + name), 1u) << name;
    }
    // An incomplete frame waits: no message, no end.
    EXPECT_EQ(CountOf(lines, "connect " + p + "stall"), 1u);
    EXPECT_EQ(CountOf(lines, "disconnect " + p + "stall"), 0u);
    // A server that reads nothing: the sends are refused, the connection stays.
    EXPECT_EQ(CountOf(lines, "refused " + p + "deaf"), 1u);
    EXPECT_EQ(CountOf(lines, "disconnect " + p + "deaf"), 0u);
  }
  EXPECT_EQ(CountOf(lines, "message 21 byte by byte"), 1u);
  EXPECT_EQ(CountOf(lines, "message 22 byte by byte"), 1u);
  EXPECT_EQ(CountOf(lines, "message 40 in a text message"), 1u);
  EXPECT_EQ(CountOf(lines, "message 50 after the pings"), 1u);
  // Failed attempts: one end, no connect.
  for (const char* name : {"ws_nohandshake", "wss_garbage"}) {
    EXPECT_EQ(CountOf(lines, std::string("connect ") + name), 0u) << name;
    EXPECT_EQ(CountOf(lines, std::string("disconnect ") + name), 1u) << name;
  }
  // Protocol violations from a silent server: one end each, within the close time-out.
  for (const char* name :
       {"ws_masked", "ws_badutf8", "ws_reserved", "ws_continuation", "ws_close1", "ws_len62"}) {
    EXPECT_EQ(CountOf(lines, std::string("connect ") + name), 1u) << name;
    EXPECT_EQ(CountOf(lines, std::string("disconnect ") + name), 1u) << name;
  }

  // The floods went on across many frames, each frame raising at most its bound.
  for (const char* id : {"30", "31"}) {
    SCOPED_TRACE(id);
    int frames = 0, most = 0;
    for (const auto& line : lines) {
      if (line.rfind(std::string("flood ") + id + " ", 0) != 0) continue;
      ++frames;
      most = std::max(most, std::stoi(line.substr(9)));
    }
    EXPECT_GE(frames, 20);
    EXPECT_LE(most, kMaxMessagesPerFrame);
  }
  EXPECT_GE(FramesRun(r), 60) << r.err;
  // Unbounded, the floods alone would hold hundreds of MB after these seconds,
  // and the 600 MB sent to the deaf servers would all wait in memory.
  EXPECT_LT(r.maxRssKb, calmKb + 160 * 1024) << "calm run " << calmKb << " kB";
}

// The back end misbehaving, and requests the dev server used to die of: each
// request's script function is called once.
TEST(HostilePeers, ABackEndThatMisbehavesGivesEachRequestOneOutcome) {
  const long calmKb = CalmPeakKb();
  std::map<std::string, std::unique_ptr<HostilePeer>> peers;
  auto add = [&](const std::string& name, HostilePeer::Behaviour b) {
    peers[name] = std::make_unique<HostilePeer>(std::move(b));
  };
  // 64 MB, delimited by the end of the connection: over the answer limit.
  add("huge", [](Connection& c) {
    c.ReadRequestHead();
    c.Write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    Bytes block(64 * 1024, 'h');
    for (int i = 0; i < 1024 && c.Write(block); ++i) {
    }
  });
  // A body that trickles in slower than the script's time-out.
  add("slow", [](Connection& c) {
    c.ReadRequestHead();
    c.Write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
    c.WriteSlowly(Bytes(100, 's'), 100ms);
  });
  add("badjson", [](Connection& c) {
    c.ReadRequestHead();
    c.Write(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 9\r\n\r\n{not json");
    c.DrainUntilClosed(10s);
  });
  add("redirects", [](Connection& c) {
    while (!c.ReadRequestHead().empty())
      c.Write("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
  });
  add("badchunks", [](Connection& c) {
    c.ReadRequestHead();
    c.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n");
    c.DrainUntilClosed(10s);
  });
  add("silent", [](Connection& c) {
    c.ReadRequestHead();
    c.Stall(30s);
  });
  std::string requests;
  for (const auto& [name, peer] : peers)
    requests += "  get('" + name + "', '" + peer->Url("http", "/" + name) + "')\n";
  const std::string script = R"(
local H = Game.GameHttpLua
local pending = 0
local function say(text) print("hostile: " .. text) end
local function done()
  pending = pending - 1
  if pending == 0 then say("frames " .. Engine.Time.frameCount) Engine.Application.Quit(0) end
end
local function get(name, url)
  pending = pending + 1
  H.Get(url, nil,
    function(text) say(name .. " ok " .. text) done() end,
    function(message, code) say(name .. " error " .. code) done() end,
    nil, 1)
end
-- The embedded dev server runs in this process: bytes that are not UTF-8
-- in a query and a form come back as U+FFFD.
local function devserver(method, data, expected)
  pending = pending + 1
  H[method](DEVSERVER.http .. "/echo", data,
    function(text)
      say("devserver " .. method .. (text:find(expected, 1, true) and " replaced" or " " .. text))
      done()
    end,
    function(message, code) say("devserver " .. method .. " error " .. code) done() end,
    nil, 10)
end
function main()
  devserver("Get", {v = "\255"}, '"v":"\239\191\189"')
  devserver("Post", {b = "\255\254"}, '"b":"\239\191\189\239\191\189"')
)" + requests + "end\n";
  ProcessResult r = RunPatch(script, 30);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = gh::test::LinesWithPrefix(r.out, "hostile: ");
  EXPECT_EQ(CountOf(lines, "huge error 2"), 1u);          // NetError: over the size limit
  EXPECT_EQ(CountOf(lines, "slow error 0"), 1u);          // Timeout
  EXPECT_EQ(CountOf(lines, "badjson ok {not json"), 1u);  // scripts parse the text themselves
  EXPECT_EQ(CountOf(lines, "redirects error 2"), 1u);     // NetError: too many redirects
  EXPECT_EQ(CountOf(lines, "badchunks error 2"), 1u);     // NetError: broken chunked encoding
  EXPECT_EQ(CountOf(lines, "silent error 0"), 1u);        // Timeout
  EXPECT_EQ(CountOf(lines, "devserver Get replaced"), 1u);
  EXPECT_EQ(CountOf(lines, "devserver Post replaced"), 1u);
  EXPECT_EQ(lines.size(), 9u) << r.out;  // one outcome each, and the frame count
  EXPECT_LT(r.maxRssKb, calmKb + 96 * 1024) << "calm run " << calmKb << " kB";
}

}  // namespace
