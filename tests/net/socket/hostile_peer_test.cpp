// The transports and the manager against loopback peers that misbehave: a
// WebSocket protocol violation followed by silence, servers that never
// answer, never read, flood or half-close. Each fault must end in its one
// documented outcome within a bounded time, with bounded memory.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>

#include "net/socket/direct_socket.h"
#include "net/socket/game_socket.h"
#include "net/socket/network_service.h"
#include "net/socket/tcp_socket.h"
#include "net/socket/web_socket.h"
#include "platform/log/logger.h"
#include "socket_test_util.h"
#include "support/hostile_peer.h"
#include "support/tcp_test_server.h"
#include "support/ws_test_server.h"
#include "transport_recorder.h"

namespace Game::test {
namespace {

using gh::test::HostilePeer;
using Connection = HostilePeer::Connection;

constexpr std::uint8_t kText = 0x1, kBinary = 0x2, kContinuation = 0x0, kClose = 0x8, kPing = 0x9;

Bytes Payload(std::initializer_list<int> values) {
  return B(values);
}

// A listening socket whose accept queue is full, so that a further connect
// is never answered (the SYN is dropped): a silent host on loopback.
class SilentListener {
 public:
  SilentListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Fill the queue with connections nobody accepts.
    for (int i = 0; i < 4; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(fd);
    }
    std::this_thread::sleep_for(100ms);
  }
  ~SilentListener() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

SocketSettings Quick() {
  SocketSettings settings;
  settings.connectTimeout = 400ms;
  settings.closeTimeout = 300ms;
  return settings;
}

class HostilePeerTest : public ::testing::Test {
 protected:
  void SetUp() override { network->Start(); }
  void TearDown() override {
    transport.reset();
    network->Stop();
  }
  void UseSettings(SocketSettings settings) {
    transport.reset();
    network->Stop();
    network = std::make_unique<NetworkService>(std::move(settings));
    network->Start();
  }
  template <class T>
  T& Open(const std::string& server, int port = 0) {
    auto made = std::make_unique<T>(*network);
    T& ref = *made;
    transport = std::move(made);
    transport->SetCallbacks(recorder.Callbacks());
    transport->Connect(server, port);
    return ref;
  }
  // Exactly one end, and nothing more for a while after it.
  void ExpectOneEnd() {
    ASSERT_TRUE(recorder.WaitFor("disconnect", 1, 10s));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recorder.Count("disconnect"), 1u);
    EXPECT_FALSE(transport->IsConnected());
  }

  gh::LogCapture logs;
  std::unique_ptr<NetworkService> network = std::make_unique<NetworkService>(Quick());
  TransportRecorder recorder;
  std::unique_ptr<ISocketProtocol> transport;
};

TEST_F(HostilePeerTest, WebSocketProtocolViolationsFromASilentPeerEndOnceAfterTheCloseTimeout) {
  const Bytes hello = Payload({'h', 'i'});
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes fragmentStart = HostilePeer::WsFrame(kBinary, hello, {.fin = false});
  const Case cases[] = {
      {"masked frame", HostilePeer::WsFrame(kBinary, hello, {.masked = true})},
      {"text that is not UTF-8", HostilePeer::WsFrame(kText, Payload({0xC3, 0x28}))},
      {"reserved bits", HostilePeer::WsFrame(kBinary, hello, {.rsv = 4})},
      {"stray continuation", HostilePeer::WsFrame(kContinuation, hello)},
      {"close with one byte", HostilePeer::WsFrame(kClose, Payload({0x03}))},
      {"a 2^62 length", HostilePeer::WsHead(kBinary, std::uint64_t{1} << 62)},
      {"a new message inside a fragmented one",
       Concat({fragmentStart, HostilePeer::WsFrame(kBinary, hello)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.Reset();
    std::atomic<bool> clientClosed{false};
    HostilePeer peer([&](Connection& connection) {
      if (!connection.AcceptWebSocket()) return;
      connection.Write(c.bytes);
      // Never answers the client's Close, never closes.
      clientClosed = connection.Stall(20s);
    });
    Open<WebSocket>(peer.Url("ws"));
    ASSERT_TRUE(recorder.WaitFor("connect"));
    ExpectOneEnd();
    ASSERT_TRUE(peer.WaitForFinished(1));
    EXPECT_TRUE(clientClosed) << "the client did not cut the connection";
    transport->Disconnect();
    EXPECT_EQ(recorder.Count("disconnect"), 1u);
  }
}

TEST_F(HostilePeerTest, WebSocketClosesThatThePeerNeverFinishesAreCutOff) {
  // The server's Close, then silence: the client answers and waits for the end of the stream.
  {
    HostilePeer peer([](Connection& connection) {
      if (!connection.AcceptWebSocket()) return;
      connection.Write(HostilePeer::WsFrame(kClose, Payload({0x03, 0xE8})));
      connection.Stall(20s);
    });
    Open<WebSocket>(peer.Url("ws"));
    ASSERT_TRUE(recorder.WaitFor("connect"));
    ExpectOneEnd();
    ASSERT_TRUE(WaitUntil([&] {
      return logs.Contains("WebSocket close with reason: WebSocket changed to state CloseReceived");
    }));
    EXPECT_EQ(
        logs.Count(gh::LogLevel::Debug,
                   "WebSocket closed in StartReceiveMessage because of NormalClosure", "WebSocket"),
        1u);
  }
  // Our own close to a peer that never answers it.
  recorder.Reset();
  std::atomic<bool> clientClosed{false};
  HostilePeer peer([&](Connection& connection) {
    if (!connection.AcceptWebSocket()) return;
    clientClosed = connection.Stall(20s);
  });
  Open<WebSocket>(peer.Url("ws"));
  ASSERT_TRUE(recorder.WaitFor("connect"));
  transport->Disconnect();
  EXPECT_EQ(recorder.Count("disconnect"), 1u);  // at once, on this thread
  ASSERT_TRUE(peer.WaitForFinished(1));
  EXPECT_TRUE(clientClosed);
  EXPECT_TRUE(WaitUntil([&] { return logs.Contains("the closing handshake did not finish"); }));
}

TEST_F(HostilePeerTest, AttemptsThatNeverOpenFailAtTheConnectDeadline) {
  // A WebSocket server that takes the connection and never answers the upgrade.
  {
    HostilePeer peer([](Connection& connection) { connection.Stall(20s); });
    Open<WebSocket>(peer.Url("ws"));
    ExpectOneEnd();
    EXPECT_EQ(recorder.Count("connect"), 0u);
    EXPECT_TRUE(WaitUntil([&] { return logs.Contains("no connection within 400 ms"); }));
  }
  // A TCP connect that is never answered, for both transports.
  SilentListener silent;
  for (bool tcp : {true, false}) {
    SCOPED_TRACE(tcp ? "tcp" : "websocket");
    recorder.Reset();
    logs.Clear();
    if (tcp)
      Open<TcpSocket>("127.0.0.1", silent.Port());
    else
      Open<WebSocket>("ws://127.0.0.1:" + std::to_string(silent.Port()) + "/");
    ExpectOneEnd();
    EXPECT_EQ(recorder.Count("connect"), 0u);
    EXPECT_TRUE(WaitUntil([&] { return logs.Contains("no connection within 400 ms"); }));
  }
}

TEST_F(HostilePeerTest, GarbageInsteadOfAHandshakeIsAFailedAttempt) {
  HostilePeer peer([](Connection& connection) {
    connection.ReadSome(100ms);
    connection.Write("\x16\x03\x01 not TLS, not HTTP\r\n\r\n\xff\xfe");
    connection.Stall(5s);
  });
  for (const char* scheme : {"ws", "wss"}) {
    SCOPED_TRACE(scheme);
    recorder.Reset();
    Open<WebSocket>(peer.Url(scheme));
    ExpectOneEnd();
    EXPECT_EQ(recorder.Count("connect"), 0u);
  }
}

TEST_F(HostilePeerTest, AHalfCloseEndsTheConnectionOnce) {
  for (bool tcp : {true, false}) {
    SCOPED_TRACE(tcp ? "tcp" : "websocket");
    recorder.Reset();
    HostilePeer peer([tcp](Connection& connection) {
      if (!tcp && !connection.AcceptWebSocket()) return;
      connection.ShutdownWrite();
      connection.Stall(5s);
    });
    if (tcp)
      Open<TcpSocket>("127.0.0.1", peer.Port());
    else
      Open<WebSocket>(peer.Url("ws"));
    ExpectOneEnd();
    EXPECT_EQ(recorder.Count("connect"), 1u);
  }
}

TEST_F(HostilePeerTest, PingFloodsTextFramesAndSingleBytesStillCarryTheData) {
  const Bytes frame = Frame(9, B("payload"));
  HostilePeer peer([&](Connection& connection) {
    if (!connection.AcceptWebSocket()) return;
    Bytes pings;
    for (int i = 0; i < 2000; ++i) {
      Bytes ping = HostilePeer::WsFrame(kPing, Payload({1, 2, 3, 4}));
      pings.insert(pings.end(), ping.begin(), ping.end());
    }
    connection.Write(pings);
    // A game frame in a text message, then the same one byte per message.
    connection.Write(HostilePeer::WsFrame(kText, frame));
    for (std::uint8_t byte : frame)
      connection.Write(HostilePeer::WsFrame(kBinary, std::span(&byte, 1)));
    connection.DrainUntilClosed(20s);
  });
  Open<WebSocket>(peer.Url("ws"));
  ASSERT_TRUE(recorder.WaitForBytes(2 * frame.size(), 10s));
  EXPECT_EQ(recorder.Received(), Concat({frame, frame}));
  EXPECT_TRUE(transport->IsConnected());
  EXPECT_EQ(recorder.Count("disconnect"), 0u);
}

// A peer that reads nothing until told to: frames pile up in the kernel's
// buffers, then in the transport's queue, which refuses once it is full.
TEST_F(HostilePeerTest, SendsToAPeerThatDoesNotReadAreRefusedOnceTheQueueIsFull) {
  SocketSettings settings = Quick();
  settings.maxSendQueueBytes = 256 * 1024;
  UseSettings(settings);
  const Bytes frame = Frame(3, Pattern(60000));
  for (bool tcp : {true, false}) {
    SCOPED_TRACE(tcp ? "tcp" : "websocket");
    recorder.Reset();
    std::atomic<bool> read{false};
    HostilePeer peer([&](Connection& connection) {
      if (!tcp && !connection.AcceptWebSocket()) return;
      while (!read && !connection.Stopping()) std::this_thread::sleep_for(5ms);
      connection.DrainUntilClosed(20s);
    });
    if (tcp)
      Open<TcpSocket>("127.0.0.1", peer.Port());
    else
      Open<WebSocket>(peer.Url("ws"));
    ASSERT_TRUE(recorder.WaitFor("connect"));
    // Loopback buffers take a few MB before the queue fills; 4000 frames are 240 MB.
    int queued = 0;
    SendResult result = SendResult::Queued;
    for (int i = 0; i < 4000 && result == SendResult::Queued; ++i) {
      result = transport->SendMessage(frame);
      if (result == SendResult::Queued) ++queued;
      if (i % 50 == 0) std::this_thread::sleep_for(2ms);  // let the writes reach the kernel
    }
    ASSERT_EQ(result, SendResult::QueueFull) << queued << " frames taken";
    EXPECT_LT(queued, 1000);
    // Once the peer reads, the queue drains and sends are taken again.
    read = true;
    EXPECT_TRUE(
        WaitUntil([&] { return transport->SendMessage(frame) == SendResult::Queued; }, 10s));
    transport->Disconnect();
  }
}

// The manager and its clients: per-frame delivery and read pausing.
class HostileManagerTest : public ::testing::Test {
 protected:
  void Start(SocketSettings settings) {
    sockets = &GameSocket::StartSocket(world, std::move(settings));
    sockets->OnSocketConnect.Add([this](std::string) { ++connects; });
    sockets->OnSocketDisconnect.Add([this](std::string) { ++disconnects; });
    sockets->OnMessageReceived.Add([this](std::int16_t id, const Bytes&) {
      ids.push_back(id);
      ++thisFrame;
    });
  }
  void TearDown() override {
    if (auto* container = world.Find("SocketContainer")) world.DestroyImmediate(*container);
  }
  // One frame; what it delivered.
  size_t TickOnce() {
    thisFrame = 0;
    world.Tick(1.0 / 60);
    return thisFrame;
  }

  gh::LogCapture logs;
  gh::World world;
  GameSocket* sockets = nullptr;
  std::vector<std::int16_t> ids;
  size_t thisFrame = 0;
  int connects = 0, disconnects = 0;
};

TEST_F(HostileManagerTest, AFrameDeliversWhatWasQueuedAtItsStartUpToTheBound) {
  SocketSettings settings;
  settings.maxMessagesPerFrame = 10;
  Start(settings);
  sockets->SetSocketType(DirectSocket::Type());
  sockets->Connect("direct", 0);
  auto& direct = *dynamic_cast<DirectSocket*>(sockets->Socket().Transport());
  Bytes wire;
  for (std::int16_t id = 0; id < 24; ++id) wire = Concat({wire, Frame(id, {})});
  direct.Feed(wire);
  // A handler that receives more: those wait for the next frame.
  sockets->OnMessageReceived.Add([&](std::int16_t id, const Bytes&) {
    if (id == 0) direct.Feed(Frame(100, {}));
  });
  // Connected counts as one of the first frame's entries.
  EXPECT_EQ(TickOnce(), 9u);
  EXPECT_EQ(connects, 1);
  EXPECT_EQ(TickOnce(), 10u);
  EXPECT_EQ(TickOnce(), 6u);  // 5 left, then the one fed during the first frame
  EXPECT_EQ(TickOnce(), 0u);
  std::vector<std::int16_t> expected;
  for (std::int16_t id = 0; id < 24; ++id) expected.push_back(id);
  expected.push_back(100);
  EXPECT_EQ(ids, expected);
  // The disconnect waits its turn behind the messages too.
  for (int i = 0; i < 12; ++i) direct.Feed(Frame(7, {}));
  direct.Close();
  EXPECT_EQ(TickOnce(), 10u);
  EXPECT_EQ(disconnects, 0);
  EXPECT_EQ(TickOnce(), 2u);
  EXPECT_EQ(disconnects, 1);
}

TEST_F(HostileManagerTest, AFloodPausesReadingAndLosesNothing) {
  SocketSettings settings;
  settings.maxMessagesPerFrame = 500;
  settings.maxQueuedBytes = 64 * 1024;
  const size_t frameSize = 64;
  for (bool tcp : {true, false}) {
    SCOPED_TRACE(tcp ? "tcp" : "websocket");
    Start(settings);
    ids.clear();
    std::atomic<std::uint64_t> written{0};
    std::atomic<bool> flooding{true};
    HostilePeer peer([&](Connection& connection) {
      if (!tcp && !connection.AcceptWebSocket()) return;
      Bytes frames;
      for (int i = 0; i < 64; ++i) frames = Concat({frames, Frame(1, Pattern(frameSize - 4))});
      // Over WebSocket each write is one message of whole frames.
      Bytes message = tcp ? frames : HostilePeer::WsFrame(kBinary, frames);
      std::uint64_t total = 0;
      while (flooding && !connection.Stopping()) {
        if (!connection.Write(message)) break;
        total += 64;
      }
      written = total;
      connection.DrainUntilClosed(20s);
    });
    if (tcp) {
      sockets->SetSocketType(TcpSocket::Type());
      sockets->Connect("127.0.0.1", peer.Port());
    } else {
      sockets->Connect(peer.Url("ws"), 0);
    }
    ASSERT_TRUE(TickUntil(world, [&] { return connects == 1; }));
    // No frames for a while: the queue fills to its bound and reading stops.
    ASSERT_TRUE(WaitUntil([&] { return sockets->Socket().ReceivePaused(); }));
    std::this_thread::sleep_for(200ms);
    const size_t perEntry = frameSize - 4 + GameSocketClient::EntryOverhead;
    // At most the bound, plus what one chunk adds past it.
    EXPECT_LE(sockets->Socket().QueuedBytes(),
              settings.maxQueuedBytes + (WebSocket::MAX_READ / frameSize + 1) * perEntry);
    // Frames resume it; every message arrives, in bounded batches.
    size_t most = 0;
    for (int i = 0; i < 20; ++i) most = std::max(most, TickOnce());
    flooding = false;
    // The peer may be waiting in a write the paused client takes only as frames go on.
    ASSERT_TRUE(TickUntil(
        world, [&] { return written.load() > 0; }, 30s));
    ASSERT_TRUE(TickUntil(
        world, [&] { return ids.size() >= written; }, 30s));
    EXPECT_EQ(ids.size(), written.load());
    EXPECT_LE(most, settings.maxMessagesPerFrame);
    EXPECT_GT(most, 0u);
    world.DestroyImmediate(*world.Find("SocketContainer"));
    connects = 0;
  }
}

TEST_F(HostileManagerTest, ScriptsLearnWhetherASendWasQueued) {
  SocketSettings settings;
  settings.maxSendQueueBytes = 128 * 1024;
  Start(settings);
  EXPECT_FALSE(sockets->SendMessage(1, B("x")));  // not connected
  EXPECT_FALSE(sockets->SendMessage("Nobody", 1, B("x")));
  std::atomic<bool> read{false};
  HostilePeer peer([&](Connection& connection) {
    if (!connection.AcceptWebSocket()) return;
    while (!read && !connection.Stopping()) std::this_thread::sleep_for(5ms);
    connection.DrainUntilClosed(20s);
  });
  sockets->Connect(peer.Url("ws"), 0);
  ASSERT_TRUE(TickUntil(world, [&] { return connects == 1; }));
  EXPECT_TRUE(sockets->SendMessage(1, B("x")));
  EXPECT_FALSE(sockets->SendMessage(1, Pattern(MaxBodyLength + 1)));
  int refused = 0;
  for (int i = 0; i < 4000 && refused < 3; ++i) {
    if (!sockets->SendMessage("Game", 2, Pattern(60000))) ++refused;
    if (i % 50 == 0) std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(refused, 3);
  // One warning for the whole episode.
  EXPECT_EQ(logs.Count(gh::LogLevel::Warning, "the server is not taking frames", "Socket"), 1u);
  read = true;
}

}  // namespace
}  // namespace Game::test
