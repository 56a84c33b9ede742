// Game-socket benchmarks: each host path against a bare baseline doing
// exactly the same work with bare parts, as separate benchmarks of one run.
// Run them interleaved with repetitions, so that both sides see the same
// machine; the program then prints each ratio of medians (host / bare, 1.00
// = as fast, 1.20 = 20% slower):
//
//   build/<dir>/bench/bench_socket --benchmark_enable_random_interleaving=true
//       --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//
// (those two are the defaults when no flag says otherwise).
//
// ReceivePath/<frame size>: 4096 frames handed to a connected client in
// 8192-byte chunks (as TCP reads them) and taken out of its queue a frame's
// batch at a time, against a bare loop that walks the same heads, copies
// each body into a fresh array, pushes it into a mutex-guarded queue and
// pops it again. Compares the client's framing and queue with the least
// that any client must do.
//
// LuaDelivery/<transport>: a loopback server floods 64-byte frames (50 to a
// message or write) and every one reaches the Lua function `function(id, body) n = n + #body end`.
// Host: the script set it as Game.GameSocket.OnMessageReceived through the binding, and the world's
// frames (World::Tick, the SocketContainer's Update) deliver it. Bare: a Beast/Asio client on its
// own network thread frames the bytes into a locked queue (one lock per frame, as the host's), and
// this thread takes what is queued under one lock and calls the same function for each message with
// lua_pcall (traceback handler, id, body as a Lua string). Both read the same server.
//
// RoundTrip/<transport>: one frame sent, its echo delivered to the same Lua
// function, again; host through GameSocket::SendMessage and frames, bare
// through the bare client and lua_pcall.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "interleaved_defaults.h"
#include "net/socket/direct_socket.h"
#include "net/socket/game_socket.h"
#include "net/socket/network_service.h"
#include "net/socket/tcp_socket.h"
#include "net/socket/web_socket.h"
#include "platform/engine/world.h"
#include "platform/log/logger.h"
#include "platform/lua/bind.h"
#include "platform/lua/state.h"
#include "ratio_reporter.h"
#include "support/tcp_test_server.h"
#include "support/ws_test_server.h"

namespace Game {
void RegisterGameSocketLua(gh::lua::Binder& b);
}

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Game::Bytes;

// ---------------------------------------------------------------------------
// Shared pieces

Bytes Frame(std::int16_t head, size_t bodySize) {
  Bytes out(4 + bodySize);
  auto length = static_cast<std::uint16_t>(bodySize + 2);
  out[0] = static_cast<std::uint8_t>(length >> 8);
  out[1] = static_cast<std::uint8_t>(length);
  out[2] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(head) >> 8);
  out[3] = static_cast<std::uint8_t>(head);
  for (size_t i = 0; i < bodySize; ++i) out[4 + i] = static_cast<std::uint8_t>(i * 7);
  return out;
}

Bytes Frames(size_t frameSize, size_t count) {
  Bytes out;
  out.reserve(frameSize * count);
  for (size_t i = 0; i < count; ++i) {
    Bytes f = Frame(static_cast<std::int16_t>(i), frameSize - 4);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

// The bare consumer side: bodies in a mutex-guarded queue.
class BareQueue {
 public:
  void Push(std::int16_t head, Bytes body) {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(head, std::move(body));
  }
  bool Pop(std::pair<std::int16_t, Bytes>& out) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    out = std::move(queue_.front());
    queue_.pop_front();
    return true;
  }
  // Everything queued, under one lock (`out` must be empty).
  void TakeAll(std::deque<std::pair<std::int16_t, Bytes>>& out) {
    std::lock_guard lock(mutex_);
    out.swap(queue_);
  }

 private:
  std::mutex mutex_;
  std::deque<std::pair<std::int16_t, Bytes>> queue_;
};

// Walks the heads of whole frames in `data`, pushing each body; returns the bytes used.
size_t BareParse(const std::uint8_t* data, size_t size, BareQueue& queue) {
  size_t at = 0;
  while (size - at >= 4) {
    size_t length = (size_t{data[at]} << 8) | data[at + 1];
    auto head = static_cast<std::int16_t>((data[at + 2] << 8) | data[at + 3]);
    if (length < 2 || size - at - 4 < length - 2) break;
    queue.Push(head, Bytes(data + at + 4, data + at + 2 + length));
    at += 2 + length;
  }
  return at;
}

// ---------------------------------------------------------------------------
// ReceivePath

constexpr size_t kFramesPerBuffer = 4096;
constexpr size_t kChunk = 8192;

void BM_ReceivePath_Bare(benchmark::State& state) {
  const Bytes buffer = Frames(static_cast<size_t>(state.range(0)), kFramesPerBuffer);
  BareQueue queue;
  std::pair<std::int16_t, Bytes> item;
  for (auto _ : state) {
    BareParse(buffer.data(), buffer.size(), queue);
    while (queue.Pop(item)) benchmark::DoNotOptimize(item.second.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFramesPerBuffer));
}

void BM_ReceivePath_Host(benchmark::State& state) {
  const Bytes buffer = Frames(static_cast<size_t>(state.range(0)), kFramesPerBuffer);
  Game::NetworkService network;
  Game::GameSocketClient client("Game", network);
  client.Init();
  client.Connect(Game::DirectSocket::Type(), "bench", 0);
  client.NextMessage();
  auto& transport = *dynamic_cast<Game::DirectSocket*>(client.Transport());
  std::deque<Game::GameSocketClient::MessageInfo> batch;
  for (auto _ : state) {
    for (size_t at = 0; at < buffer.size(); at += kChunk)
      transport.Feed(
          std::span<const std::uint8_t>(buffer.data() + at, std::min(kChunk, buffer.size() - at)));
    for (;;) {
      batch.clear();
      client.TakeMessages(batch, 1000);
      if (batch.empty()) break;
      for (const auto& info : batch) benchmark::DoNotOptimize(info.Message.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFramesPerBuffer));
}

// Argument: the size of a whole frame (head and body).
BENCHMARK(BM_ReceivePath_Bare)->Arg(64)->Arg(1024);
BENCHMARK(BM_ReceivePath_Host)->Arg(64)->Arg(1024);

// ---------------------------------------------------------------------------
// Loopback delivery into Lua

// The flood: kFlood frames, sent as messages (writes) of kFramesPerSend
// frames each, as a server batches them; so the server's own cost per frame
// stays small beside the client's.
constexpr size_t kFlood = 50000;
constexpr size_t kFramesPerSend = 50;
constexpr size_t kRoundTrips = 2000;
constexpr size_t kFrameSize = 64;
constexpr size_t kBodySize = kFrameSize - 4;

gh::test::WsTestServer& WsServer() {
  static gh::test::WsTestServer server(gh::test::WsTestServer::Options::Echo());
  return server;
}
gh::test::TcpTestServer& TcpServer() {
  static gh::test::TcpTestServer server(gh::test::TcpTestServer::Options::Echo());
  return server;
}
void WaitForConnections(bool webSocket, size_t count) {
  if (webSocket)
    WsServer().WaitForConnections(count);
  else
    TcpServer().WaitForConnections(count);
}
void Flood(bool webSocket, size_t connection, const Bytes& frame, size_t count) {
  if (webSocket)
    WsServer().SendMany(connection, frame, count);
  else
    TcpServer().SendMany(connection, frame, count);
}

// The handler both sides call: it sums the body lengths into the global `n`.
constexpr const char* kHandler = "n = 0\nfunction handler(id, body) n = n + #body end\n";

double LuaNumber(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  double value = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return value;
}

// A bare client: its network thread reads chunks, frames them and pushes
// bodies into a locked queue; sends are posted to that thread and written
// one after another. This thread calls the Lua handler for each message.
class BareLuaClient {
 public:
  explicit BareLuaClient(bool webSocket) {
    lua_State* L = lua_.L();
    lua_.DoString(kHandler, "bare");
    lua_getglobal(L, "handler");
    handler_ = luaL_ref(L, LUA_REGISTRYINDEX);
    traceback_ = lua_.AliveToken()->traceback;

    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                           webSocket ? WsServer().Port() : TcpServer().Port());
    if (webSocket) {
      ws_.emplace(io_);
      beast::get_lowest_layer(*ws_).connect(endpoint);
      beast::get_lowest_layer(*ws_).socket().set_option(tcp::no_delay(true));
      ws_->handshake("127.0.0.1", "/");
      ws_->binary(true);
    } else {
      socket_.emplace(io_);
      socket_->connect(endpoint);
      socket_->set_option(tcp::no_delay(true));
    }
    Read();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~BareLuaClient() {
    asio::post(io_, [this] {
      boost::system::error_code ignored;
      if (ws_) beast::get_lowest_layer(*ws_).socket().close(ignored);
      if (socket_) socket_->close(ignored);
    });
    thread_.join();
  }

  void Send(Bytes frame) {
    asio::post(io_, [this, f = std::move(frame)]() mutable {
      outgoing_.push_back(std::move(f));
      if (outgoing_.size() == 1) WriteNext();
    });
  }
  // Takes every queued message under one lock and calls the handler for
  // each; how many there were.
  size_t Deliver() {
    lua_State* L = lua_.L();
    taken_.clear();
    queue_.TakeAll(taken_);
    for (const auto& [id, body] : taken_) {
      int top = lua_gettop(L);
      lua_rawgeti(L, LUA_REGISTRYINDEX, traceback_);
      lua_rawgeti(L, LUA_REGISTRYINDEX, handler_);
      lua_pushinteger(L, id);
      lua_pushlstring(L, reinterpret_cast<const char*>(body.data()), body.size());
      lua_pcall(L, 2, 0, top + 1);
      lua_settop(L, top);
    }
    return taken_.size();
  }
  double Sum() { return LuaNumber(lua_.L(), "n"); }

 private:
  void Read() {
    auto done = [this](boost::system::error_code ec, size_t n) {
      if (ec) return;
      pending_.insert(pending_.end(), chunk_.begin(), chunk_.begin() + static_cast<long>(n));
      size_t used = BareParse(pending_.data(), pending_.size(), queue_);
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(used));
      Read();
    };
    if (ws_)
      ws_->async_read_some(asio::buffer(chunk_.data(), 65536), done);
    else
      socket_->async_read_some(asio::buffer(chunk_.data(), 8192), done);
  }
  void WriteNext() {
    auto done = [this](boost::system::error_code ec, size_t) {
      outgoing_.pop_front();
      if (!ec && !outgoing_.empty()) WriteNext();
    };
    if (ws_)
      ws_->async_write(asio::buffer(outgoing_.front()), done);
    else
      asio::async_write(*socket_, asio::buffer(outgoing_.front()), done);
  }

  gh::lua::State lua_;
  int handler_ = LUA_NOREF;
  int traceback_ = LUA_NOREF;
  asio::io_context io_;
  std::optional<websocket::stream<beast::tcp_stream>> ws_;
  std::optional<tcp::socket> socket_;
  std::vector<std::uint8_t> chunk_ = std::vector<std::uint8_t>(65536);
  Bytes pending_;
  std::deque<Bytes> outgoing_;
  BareQueue queue_;
  std::deque<std::pair<std::int16_t, Bytes>> taken_;
  std::thread thread_;
};

// The host: a world with the game sockets started and driven by its frames,
// a Lua state with the binding, and the handler set from Lua. One manager
// for both transports: the default client "Game" over WebSocket, "Tcp" over
// TCP.
class HostLua {
 public:
  HostLua() {
    lua_State* L = lua_.L();
    lua_pushlightuserdata(L, &world_);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    gh::lua::Binder binder(lua_);
    Game::RegisterGameSocketLua(binder);
    lua_.DoString(std::string(kHandler) + R"(
      local S = Game.GameSocket
      S.StartSocket()
      S.OnMessageReceived = handler
      connected = 0
      S.OnSocketConnect = function() connected = connected + 1 end
      S.Connect(")" + WsServer().Url() +
                      R"(", 0)
      S.SocketType = "TcpSocket"
      S.Connect("Tcp", "127.0.0.1", )" +
                      std::to_string(TcpServer().Port()) + ")\n",
                  "host");
    while (LuaNumber(L, "connected") < 2) world_.Tick(1.0 / 60);
  }
  ~HostLua() {
    if (auto* container = world_.Find("SocketContainer")) world_.DestroyImmediate(*container);
  }
  void Frame() { world_.Tick(1.0 / 60); }
  double Sum() { return LuaNumber(lua_.L(), "n"); }
  void Send(bool webSocket, const Bytes& body) {
    if (webSocket)
      Game::GameSocket::Instance()->SendMessage(2, body);
    else
      Game::GameSocket::Instance()->SendMessage("Tcp", 2, body);
  }

 private:
  gh::lua::State lua_;
  gh::World world_;
};

// Every client, connected once for the run in a fixed order, so that each
// server's connection 0 is the bare client's and 1 the host's.
struct Clients {
  Clients() {
    for (bool webSocket : {true, false}) {
      (webSocket ? bareWs : bareTcp) = std::make_unique<BareLuaClient>(webSocket);
      WaitForConnections(webSocket, 1);
    }
    host = std::make_unique<HostLua>();
    WaitForConnections(true, 2);
    WaitForConnections(false, 2);
  }
  static Clients& Get() {
    static Clients clients;
    return clients;
  }
  BareLuaClient& Bare(bool webSocket) { return webSocket ? *bareWs : *bareTcp; }
  std::unique_ptr<BareLuaClient> bareWs, bareTcp;
  std::unique_ptr<HostLua> host;
  static constexpr size_t kBareConnection = 0, kHostConnection = 1;
};

void BM_LuaDelivery_Bare(benchmark::State& state) {
  const bool webSocket = state.range(0) == 1;
  BareLuaClient& bare = Clients::Get().Bare(webSocket);
  const Bytes batch = Frames(kFrameSize, kFramesPerSend);
  for (auto _ : state) {
    const double target = bare.Sum() + double(kFlood * kBodySize);
    Flood(webSocket, Clients::kBareConnection, batch, kFlood / kFramesPerSend);
    while (bare.Sum() < target)
      if (bare.Deliver() == 0) std::this_thread::yield();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFlood));
}

void BM_LuaDelivery_Host(benchmark::State& state) {
  const bool webSocket = state.range(0) == 1;
  HostLua& host = *Clients::Get().host;
  const Bytes batch = Frames(kFrameSize, kFramesPerSend);
  for (auto _ : state) {
    const double target = host.Sum() + double(kFlood * kBodySize);
    Flood(webSocket, Clients::kHostConnection, batch, kFlood / kFramesPerSend);
    for (double had = host.Sum(); had < target;) {
      host.Frame();
      double now = host.Sum();
      if (now == had) std::this_thread::yield();
      had = now;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFlood));
}

void BM_RoundTrip_Bare(benchmark::State& state) {
  const bool webSocket = state.range(0) == 1;
  BareLuaClient& bare = Clients::Get().Bare(webSocket);
  const Bytes frame = Frame(2, kBodySize);
  for (auto _ : state) {
    for (size_t i = 0; i < kRoundTrips; ++i) {
      bare.Send(frame);
      while (bare.Deliver() == 0) std::this_thread::yield();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRoundTrips));
}

void BM_RoundTrip_Host(benchmark::State& state) {
  const bool webSocket = state.range(0) == 1;
  HostLua& host = *Clients::Get().host;
  const Bytes body(kBodySize, 9);
  for (auto _ : state) {
    for (size_t i = 0; i < kRoundTrips; ++i) {
      const double had = host.Sum();
      host.Send(webSocket, body);
      for (;;) {
        host.Frame();
        if (host.Sum() > had) break;
        std::this_thread::yield();
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRoundTrips));
}

// Argument: 1 WebSocket, 0 TCP. The work spans the server, the network
// thread and this one: wall time, and the CPU time of the whole process.
void Loopback(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(0)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
  b->Iterations(4);
}
BENCHMARK(BM_LuaDelivery_Bare)->Apply(Loopback);
BENCHMARK(BM_LuaDelivery_Host)->Apply(Loopback);
BENCHMARK(BM_RoundTrip_Bare)->Apply(Loopback);
BENCHMARK(BM_RoundTrip_Host)->Apply(Loopback);

// The shared ratio reporter, also keeping each run's wall and CPU time by
// name and argument ("BM_LuaDelivery_Host/1"): these benchmarks differ by
// argument.
class SocketRatioReporter : public gh::bench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && !medians_.count(name))) {
        wall[name] = run.GetAdjustedRealTime();
        cpu[name] = run.GetAdjustedCPUTime();
      }
      if (median) medians_.insert(name);
    }
    RatioReporter::ReportRuns(runs);
  }
  std::map<std::string, double> wall, cpu;

 private:
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  gh::SetLogLevel(gh::LogLevel::Warning);
  if (!gh::bench::InitializeInterleaved(argc, argv, 9)) return 1;
  SocketRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nhost / bare, medians (1.00 = as fast); goal for LuaDelivery: at most 1.20\n");
  std::printf("%-20s %6s %6s\n", "", "wall", "cpu");
  for (const auto& [name, time] : reporter.wall) {
    auto at = name.find("_Host");
    if (at == std::string::npos) continue;
    std::string bare = name;
    bare.replace(at, 5, "_Bare");
    if (!reporter.wall.count(bare) || reporter.wall[bare] <= 0 || reporter.cpu[bare] <= 0) continue;
    std::string shown = name.substr(3, at - 3) + name.substr(at + 5);
    if (shown.starts_with("LuaDelivery") || shown.starts_with("RoundTrip"))
      shown = shown.substr(0, shown.rfind('/')) + (shown.ends_with("/1") ? "/ws" : "/tcp");
    std::printf("%-20s %6.2f %6.2f\n", shown.c_str(), time / reporter.wall[bare],
                reporter.cpu[name] / reporter.cpu[bare]);
  }
  benchmark::Shutdown();
  return 0;
}
