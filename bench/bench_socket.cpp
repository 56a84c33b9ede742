// Game-socket benchmarks, each against a bare baseline in the same run.
//
// Receive path: a buffer of 64-byte or 1 KiB frames handed to a connected
// client in 8192-byte chunks (one TCP read each) and drained from its queue,
// against a bare loop that walks the same heads, copies each body into a
// fresh array and pushes it into a mutex-guarded queue (drained the same
// way), and against memcpy of the same bytes. Frames per second.
//
// Loopback: messages per second that reach the frame thread, one way (the
// server floods 64-byte frames) and round trips (send one, wait for its
// echo), over WebSocket and TCP, with the game sockets (GameSocket::Update
// on this thread, as a frame would call it) and with a bare Beast/Asio client
// doing the same (its own network thread frames the bytes into a locked
// queue that this thread drains). Both talk to the same loopback servers.
//
// Bare and host passes alternate inside each benchmark; the counters give
// the best pass of each as a rate, and "host_vs_bare" = host rate / bare
// rate (1.00 = as fast; 0.80 = 20% slower).
// Run it pinned to one core to compare with the single-core figures:
//   taskset -c 0 build/<dir>/bench/bench_socket
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "net/socket/direct_socket.h"
#include "net/socket/game_socket.h"
#include "net/socket/network_service.h"
#include "net/socket/tcp_socket.h"
#include "net/socket/web_socket.h"
#include "platform/log/logger.h"
#include "support/tcp_test_server.h"
#include "support/ws_test_server.h"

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

// Bare and host passes alternate within each benchmark, so both see the
// same machine; each figure is the best pass (the least disturbed one).
class Race {
 public:
  explicit Race(double itemsPerPass) : items_(itemsPerPass) {}

  template <class F>
  void Bare(F&& pass) {
    bare_ = std::min(bare_, Time(pass));
  }
  template <class F>
  void Host(F&& pass) {
    host_ = std::min(host_, Time(pass));
  }
  template <class F>
  void Memcpy(F&& pass) {
    memcpy_ = std::min(memcpy_, Time(pass));
  }

  void Report(benchmark::State& state) const {
    state.counters["bare_per_s"] = items_ / bare_;
    state.counters["host_per_s"] = items_ / host_;
    state.counters["host_vs_bare"] = bare_ / host_;
    if (memcpy_ < kNone) {
      state.counters["memcpy_per_s"] = items_ / memcpy_;
      state.counters["bare_vs_memcpy"] = memcpy_ / bare_;
    }
  }

 private:
  static constexpr double kNone = 1e300;
  template <class F>
  static double Time(F& pass) {
    auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double items_;
  double bare_ = kNone, host_ = kNone, memcpy_ = kNone;
};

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
// (a) The receive path

constexpr size_t kFramesPerBuffer = 4096;
constexpr size_t kChunk = 8192;

void ReceivePath(benchmark::State& state) {
  const size_t frameSize = static_cast<size_t>(state.range(0));
  const Bytes buffer = Frames(frameSize, kFramesPerBuffer);

  BareQueue queue;
  std::pair<std::int16_t, Bytes> item;
  Bytes copy(buffer.size());

  Game::NetworkService network;
  Game::GameSocketClient client("Game", network);
  client.Init();
  client.Connect(Game::DirectSocket::Type(), "bench", 0);
  client.NextMessage();
  auto& transport = *dynamic_cast<Game::DirectSocket*>(client.Transport());

  Race race(kFramesPerBuffer);
  for (auto _ : state) {
    race.Bare([&] {
      BareParse(buffer.data(), buffer.size(), queue);
      while (queue.Pop(item)) benchmark::DoNotOptimize(item.second.data());
    });
    race.Host([&] {
      for (size_t at = 0; at < buffer.size(); at += kChunk)
        transport.Feed(std::span<const std::uint8_t>(buffer.data() + at,
                                                     std::min(kChunk, buffer.size() - at)));
      while (auto info = client.NextMessage()) benchmark::DoNotOptimize(info->Message.data());
    });
    race.Memcpy([&] {
      std::memcpy(copy.data(), buffer.data(), buffer.size());
      benchmark::ClobberMemory();
    });
  }
  race.Report(state);
}

// Argument: the size of a whole frame (head and body).
BENCHMARK(ReceivePath)->Arg(64)->Arg(1024)->MinTime(2.0);

// ---------------------------------------------------------------------------
// (b) Loopback delivery and round trips

constexpr size_t kOneWay = 100000;
constexpr size_t kRoundTrips = 10000;
constexpr size_t kFrameSize = 64;

gh::test::WsTestServer& WsServer() {
  static gh::test::WsTestServer server(gh::test::WsTestServer::Options::Echo());
  return server;
}
gh::test::TcpTestServer& TcpServer() {
  static gh::test::TcpTestServer server(gh::test::TcpTestServer::Options::Echo());
  return server;
}

// A bare client: its network thread reads chunks, frames them and pushes
// bodies into a locked queue; sends are posted to that thread and written
// one after another.
class BareClient {
 public:
  explicit BareClient(bool webSocket) : webSocket_(webSocket) {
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
  ~BareClient() {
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
  BareQueue& queue() { return queue_; }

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

  bool webSocket_;
  asio::io_context io_;
  std::optional<websocket::stream<beast::tcp_stream>> ws_;
  std::optional<tcp::socket> socket_;
  std::vector<std::uint8_t> chunk_ = std::vector<std::uint8_t>(65536);
  Bytes pending_;
  std::deque<Bytes> outgoing_;
  BareQueue queue_;
  std::thread thread_;
};

// The game sockets, connected and driven from this thread.
class HostClient {
 public:
  explicit HostClient(bool webSocket) : sockets_(nullptr) {
    sockets_.Init();
    sockets_.OnSocketConnect.Add([this](std::string) { connected_ = true; });
    sockets_.OnMessageReceived.Add([this](std::int16_t, gh::Bytes body) {
      ++received_;
      benchmark::DoNotOptimize(body.data());
    });
    if (webSocket) {
      sockets_.Connect(WsServer().Url(), 0);
    } else {
      sockets_.SetSocketType(Game::TcpSocket::Type());
      sockets_.Connect("127.0.0.1", TcpServer().Port());
    }
    while (!connected_) sockets_.Update();
  }
  Game::GameSocket& sockets() { return sockets_; }
  size_t& received() { return received_; }

 private:
  Game::GameSocket sockets_;
  bool connected_ = false;
  size_t received_ = 0;
};

// Connects a bare and a host client; the server's connection of each.
struct Clients {
  explicit Clients(bool webSocket) {
    size_t before = webSocket ? WsServer().Accepted() : TcpServer().Accepted();
    bare = std::make_unique<BareClient>(webSocket);
    Wait(webSocket, before + 1);
    host = std::make_unique<HostClient>(webSocket);
    Wait(webSocket, before + 2);
    bareConnection = before;
    hostConnection = before + 1;
  }
  static void Wait(bool webSocket, size_t count) {
    if (webSocket)
      WsServer().WaitForConnections(count);
    else
      TcpServer().WaitForConnections(count);
  }
  std::unique_ptr<BareClient> bare;
  std::unique_ptr<HostClient> host;
  size_t bareConnection = 0, hostConnection = 0;
};

void Flood(bool webSocket, size_t connection, const Bytes& frame) {
  if (webSocket)
    WsServer().SendMany(connection, frame, kOneWay);
  else
    TcpServer().SendMany(connection, frame, kOneWay);
}

// Messages the server sends one by one, until all reach this thread.
void OneWay(benchmark::State& state) {
  const bool webSocket = state.range(0) == 1;
  Clients clients(webSocket);
  const Bytes frame = Frame(1, kFrameSize - 4);
  std::pair<std::int16_t, Bytes> item;
  Race race(kOneWay);
  for (auto _ : state) {
    race.Bare([&] {
      Flood(webSocket, clients.bareConnection, frame);
      for (size_t got = 0; got < kOneWay;) {
        if (clients.bare->queue().Pop(item))
          ++got;
        else
          std::this_thread::yield();
      }
    });
    HostClient& host = *clients.host;
    host.received() = 0;
    race.Host([&] {
      Flood(webSocket, clients.hostConnection, frame);
      while (host.received() < kOneWay) {
        size_t had = host.received();
        host.sockets().Update();
        if (host.received() == had) std::this_thread::yield();
      }
    });
  }
  race.Report(state);
}

// Send one message, wait for its echo on this thread, again.
void RoundTrip(benchmark::State& state) {
  const bool webSocket = state.range(0) == 1;
  Clients clients(webSocket);
  const Bytes frame = Frame(2, kFrameSize - 4);
  const Bytes body(kFrameSize - 4, 9);
  std::pair<std::int16_t, Bytes> item;
  Race race(kRoundTrips);
  for (auto _ : state) {
    race.Bare([&] {
      for (size_t i = 0; i < kRoundTrips; ++i) {
        clients.bare->Send(frame);
        while (!clients.bare->queue().Pop(item)) std::this_thread::yield();
      }
    });
    HostClient& host = *clients.host;
    host.received() = 0;
    race.Host([&] {
      for (size_t i = 0; i < kRoundTrips; ++i) {
        host.sockets().SendMessage(2, body);
        for (;;) {
          host.sockets().Update();
          if (host.received() > i) break;
          std::this_thread::yield();
        }
      }
    });
  }
  race.Report(state);
}

// Argument: 1 WebSocket, 0 TCP.
BENCHMARK(OneWay)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(RoundTrip)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  gh::SetLogLevel(gh::LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
