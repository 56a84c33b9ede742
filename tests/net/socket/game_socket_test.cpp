// The game socket manager driven by the world's frames, against real servers
// on loopback: events in order, drops, network loss, named clients.
#include <gtest/gtest.h>

#include "net/socket/game_socket.h"
#include "net/socket/sockect_container.h"
#include "net/socket/tcp_socket.h"
#include "net/socket/web_socket.h"
#include "platform/device/network_reachability.h"
#include "platform/log/logger.h"
#include "socket_test_util.h"
#include "support/tcp_test_server.h"
#include "support/ws_test_server.h"

namespace Game::test {
namespace {

// What the scripts would see: every event in order, with the thread it ran on.
struct EventLog {
  std::vector<std::string> events;
  // Holds message bodies only, so its indexes trail those of events: after one connect event, the
  // body of events[i] is bodies[i - 1].
  std::vector<Bytes> bodies;
  bool offFrameThread = false;
  // Captured when the fixture is built, on the same thread that later calls Tick, so an event
  // raised from a network thread shows up as a mismatch.
  std::thread::id frameThread = std::this_thread::get_id();

  // The handlers keep a pointer to this log, so it must stay alive for as long as the manager can
  // raise events.
  void Attach(GameSocket& sockets) {
    sockets.OnSocketConnect.Add([this](std::string name) { Add("connect " + name); });
    sockets.OnSocketDisconnect.Add([this](std::string name) { Add("disconnect " + name); });
    sockets.OnMessageReceived.Add([this](std::int16_t id, Bytes body) {
      Add("message " + std::to_string(id));
      bodies.push_back(std::move(body));
    });
  }
  void Add(std::string e) {
    // The flag is never reset, so a single event on a wrong thread is still visible when the test
    // checks it at the end.
    if (std::this_thread::get_id() != frameThread) offFrameThread = true;
    events.push_back(std::move(e));
  }
  size_t Count(const std::string& e) const {
    return static_cast<size_t>(std::count(events.begin(), events.end(), e));
  }
};

class GameSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered before the manager starts, so that tests can switch the network off and on
    // through the settable source.
    world.SetService<gh::NetworkReachabilitySource>(&reachability);
    sockets = &GameSocket::StartSocket(world);
    log.Attach(*sockets);
  }
  void TearDown() override {
    // Destroying the container purges the manager; nothing may run afterwards.
    if (auto* container = world.Find("SocketContainer")) world.DestroyImmediate(*container);
  }
  // The count is the total in the log, not the number of new events, and more than count also
  // passes. Tests that must exclude extra events call Settle and then compare the whole list.
  bool TickUntilEvents(size_t count, std::chrono::milliseconds timeout = 5s) {
    return TickUntil(
        world, [&] { return log.events.size() >= count; }, timeout);
  }
  // A few more frames, for what should not happen.
  void Settle(int frames = 5) {
    for (int i = 0; i < frames; ++i) {
      // The pause lets the network threads queue anything still on its way before the next frame
      // picks it up.
      std::this_thread::sleep_for(5ms);
      world.Tick(1.0 / 60);
    }
  }

  gh::LogCapture logs;
  gh::World world;
  gh::SettableNetworkReachability reachability;
  GameSocket* sockets = nullptr;
  // Declared last and therefore destroyed first, before the world, which is why TearDown removes
  // the container while the log still exists.
  EventLog log;
};

TEST_F(GameSocketTest, StartSocketMakesTheContainerThatOwnsTheManager) {
  ASSERT_EQ(GameSocket::Instance(), sockets);
  gh::GameObject* object = world.Find("SocketContainer");
  ASSERT_NE(object, nullptr);
  auto* container = object->GetComponent<SockectContainer>();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->SocketManager(), sockets);
  EXPECT_TRUE(sockets->IsInited());
  EXPECT_TRUE(sockets->Socket().IsInited());
  EXPECT_EQ(sockets->Socket().Name(), "Game");
  EXPECT_EQ(sockets->GetSocketType(), WebSocket::Type());
  // A second start keeps the running manager.
  EXPECT_EQ(&GameSocket::StartSocket(world), sockets);
  // Counting objects shows that the second start did not create another container beside the
  // first.
  EXPECT_EQ(world.FindGameObjectsWithTag("Untagged").size(), 1u);

  // Removing the container here is compatible with TearDown, which looks it up again and skips the
  // step when it is gone.
  world.DestroyImmediate(*object);
  EXPECT_EQ(GameSocket::Instance(), nullptr);
}

TEST_F(GameSocketTest, WebSocketConnectMessagesAndDisconnectInOrder) {
  gh::test::WsTestServer server(gh::test::WsTestServer::Options::Echo());
  // For a WebSocket the URL already carries the port, so the port argument is 0. TCP below passes
  // host and port separately.
  sockets->Connect(server.Url("/game"), 0);
  ASSERT_TRUE(TickUntilEvents(1));
  sockets->SendMessage(5, B("five"));
  sockets->SendMessage(7, {});
  ASSERT_TRUE(TickUntilEvents(3));
  sockets->Disconnect();
  ASSERT_TRUE(TickUntilEvents(4));
  // Without the extra frames a second disconnect event, raised slightly later, would go unnoticed.
  Settle();
  EXPECT_EQ(log.events, (std::vector<std::string>{"connect Game", "message 5", "message 7",
                                                  "disconnect Game"}));
  EXPECT_EQ(log.bodies, (std::vector<Bytes>{B("five"), {}}));
  EXPECT_FALSE(log.offFrameThread);
  EXPECT_EQ(server.Target(0), "/game");
}

TEST_F(GameSocketTest, TcpConnectMessagesAndDisconnectInOrder) {
  gh::test::TcpTestServer server(gh::test::TcpTestServer::Options::Echo());
  // The type is read when connecting, so it has to be set before Connect.
  sockets->SetSocketType(TcpSocket::Type());
  sockets->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(TickUntilEvents(1));
  sockets->SendMessage(5, B("five"));
  // The largest legal frame takes 65537 bytes each way, and TCP keeps no message boundaries, so
  // the client may have to join it from several chunks. The negative id checks that the sign
  // survives the echo.
  sockets->SendMessage(-2, Pattern(MaxBodyLength));
  ASSERT_TRUE(TickUntilEvents(3));
  sockets->Disconnect();
  ASSERT_TRUE(TickUntilEvents(4));
  EXPECT_EQ(log.events, (std::vector<std::string>{"connect Game", "message 5", "message -2",
                                                  "disconnect Game"}));
  EXPECT_EQ(log.bodies[1], Pattern(MaxBodyLength));
  EXPECT_FALSE(log.offFrameThread);
}

TEST_F(GameSocketTest, FramesInOneChunkAreRaisedInOrderWithinOneFrame) {
  gh::test::WsTestServer server;
  sockets->Connect(server.Url(), 0);
  ASSERT_TRUE(TickUntilEvents(1));
  // The client may see the connection before the test server has recorded it, and Send addresses
  // it by index 0.
  ASSERT_TRUE(server.WaitForConnections(1));
  // Two messages in one chunk, and a 70000-byte message carrying two whole frames and a partial
  // one.
  server.Send(0, Concat({Frame(5, B("a")), Frame(7, B("b"))}));
  // Waits without ticking, so both messages are queued before the single Tick below. With ticks in
  // the wait they could be raised in different frames and the test would prove less.
  ASSERT_TRUE(WaitUntil([&] { return sockets->Socket().QueuedCount() == 2; }));
  world.Tick(1.0 / 60);
  EXPECT_EQ(log.events, (std::vector<std::string>{"connect Game", "message 5", "message 7"}));
  // The frames take 30004 + 30004 + 9996 = 70004 bytes. The first send of 70000 therefore ends
  // four bytes before the end of the third frame, which must wait for the second send.
  Bytes big = Concat({Frame(1, Pattern(30000)), Frame(2, Pattern(30000)), Frame(3, Pattern(9992))});
  ASSERT_EQ(big.size(), 70004u);
  server.Send(0, Bytes(big.begin(), big.begin() + 70000));
  server.Send(0, Bytes(big.begin() + 70000, big.end()));
  ASSERT_TRUE(TickUntilEvents(6));
  EXPECT_EQ(log.events, (std::vector<std::string>{"connect Game", "message 5", "message 7",
                                                  "message 1", "message 2", "message 3"}));
  EXPECT_EQ(log.bodies[4], Pattern(9992));
}

TEST_F(GameSocketTest, SplitsAtEveryBytePositionThroughARealServer) {
  gh::test::WsTestServer server;
  sockets->Connect(server.Url(), 0);
  ASSERT_TRUE(TickUntilEvents(1));
  ASSERT_TRUE(server.WaitForConnections(1));
  // Each WebSocket message arrives as one chunk, so the two halves of the
  // stream reach the client exactly as split here.
  const Bytes wire = Concat({Frame(11, B("xy")), Frame(12, {}), Frame(13, Pattern(5))});
  // All rounds are sent back to back on one connection, so a byte lost or kept too long in one
  // round would also spoil the rounds after it.
  for (size_t split = 1; split < wire.size(); ++split) {
    server.Send(0, Bytes(wire.begin(), wire.begin() + static_cast<long>(split)));
    server.Send(0, Bytes(wire.begin() + static_cast<long>(split), wire.end()));
  }
  // One connect event plus three messages for each split: the wire is 6 + 4 + 9 = 19 bytes, giving
  // 18 splits and 1 + 54 = 55 events.
  const size_t expected = 1 + 3 * (wire.size() - 1);
  ASSERT_TRUE(TickUntilEvents(expected));
  for (size_t i = 1; i < expected; i += 3) {
    ASSERT_EQ(log.events[i], "message 11") << i;
    ASSERT_EQ(log.events[i + 1], "message 12") << i;
    ASSERT_EQ(log.events[i + 2], "message 13") << i;
    // Message 13 is events[i + 2], and the connect event has no body, so its body is at i + 2 - 1
    // = i + 1.
    ASSERT_EQ(log.bodies[i + 1], Pattern(5)) << i;
  }
}

TEST_F(GameSocketTest, AServerCloseIsReleasedWithinAFrameAndRaisedOnce) {
  for (bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "tcp" : "websocket");
    // Both logs are emptied for each transport, because the event waits and the warning count
    // below are totals.
    log.events.clear();
    logs.Clear();
    gh::test::WsTestServer ws;
    gh::test::TcpTestServer plain;
    if (tcp) {
      sockets->SetSocketType(TcpSocket::Type());
      sockets->Connect("127.0.0.1", plain.Port());
    } else {
      sockets->SetSocketType(WebSocket::Type());
      sockets->Connect(ws.Url(), 0);
    }
    ASSERT_TRUE(TickUntilEvents(1));
    if (tcp)
      plain.Close(0);
    else
      ws.Close(0, 1001);
    ASSERT_TRUE(TickUntilEvents(2));
    Settle();
    EXPECT_EQ(log.events, (std::vector<std::string>{"connect Game", "disconnect Game"}));
    // "valid = True" says the network was still up and the server ended the connection. Losing the
    // network logs the same text with False.
    EXPECT_EQ(
        logs.Count(gh::LogLevel::Warning, "Socket Game is disconnect! valid = True", "Socket"), 1u);
    // The manager has let go of the transport and cleared the disconnected flag, so later frames
    // do not report the same drop again and the next pass can connect.
    EXPECT_EQ(sockets->Socket().Transport(), nullptr);
    EXPECT_FALSE(sockets->Socket().IsDisconnted());
  }
}

TEST_F(GameSocketTest, LosingTheNetworkDisconnectsInTheSameFrame) {
  gh::test::WsTestServer server;
  sockets->Connect(server.Url(), 0);
  ASSERT_TRUE(TickUntilEvents(1));
  reachability.Set(gh::NetworkReachability::NotReachable);
  // Exactly one Tick: the manager has to notice the lost network, drop the client and raise the
  // event all in this frame, without waiting for the socket to fail.
  world.Tick(1.0 / 60);
  EXPECT_EQ(log.events, (std::vector<std::string>{"connect Game", "disconnect Game"}));
  EXPECT_EQ(logs.Count(gh::LogLevel::Warning, "Socket Game is disconnect! valid = False", "Socket"),
            1u);
  EXPECT_FALSE(sockets->IsValid());

  // Named sends need the network; a connect attempt is dropped at once.
  sockets->SendMessage("Game", 1, B("x"));
  EXPECT_EQ(logs.Count(gh::LogLevel::Error, "Network is not valid now!", "Socket"), 1u);
  sockets->Connect(server.Url(), 0);
  world.Tick(1.0 / 60);
  EXPECT_FALSE(sockets->Socket().IsConnecting());

  reachability.Set(gh::NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_TRUE(sockets->IsValid());
  sockets->Connect(server.Url(), 0);
  // Counts connects instead of all events, so it does not matter whether the attempt dropped while
  // offline left an event of its own.
  ASSERT_TRUE(TickUntil(world, [&] { return log.Count("connect Game") == 2; }));
}

TEST_F(GameSocketTest, ConnectWhileConnectingOrAfterAFailureDoesNothing) {
  int closedPort = 0;
  {
    gh::test::WsTestServer probe;
    // The probe server gives up its port at the end of this block, which leaves a port number
    // where a connection is refused.
    closedPort = probe.Port();
  }
  gh::test::WsTestServer server;
  const std::string refused = "ws://127.0.0.1:" + std::to_string(closedPort) + "/";
  sockets->Connect(refused, 0);
  sockets->Connect(server.Url(), 0);  // still connecting: ignored
  ASSERT_TRUE(TickUntilEvents(1));
  EXPECT_EQ(log.events, std::vector<std::string>{"disconnect Game"});
  // A failed attempt raises a disconnect event but still counts as connecting, so a plain Connect
  // stays blocked. Callers have to use Reconnect or Disconnect first.
  EXPECT_TRUE(sockets->Socket().IsConnecting());  // the failed attempt keeps the flag
  sockets->Connect(server.Url(), 0);              // ignored until Disconnect or Reconnect
  Settle();
  EXPECT_EQ(server.Accepted(), 0u);

  // Reconnect goes back to the refused server; Disconnect then Connect reaches the live one.
  sockets->Reconnect();
  ASSERT_TRUE(TickUntilEvents(2));
  EXPECT_EQ(log.events.back(), "disconnect Game");
  // Clears the connecting flag left by the second failure. Without this call the Connect below
  // would be ignored like the earlier ones.
  sockets->Disconnect();
  sockets->Connect(server.Url(), 0);
  ASSERT_TRUE(TickUntilEvents(3));
  EXPECT_EQ(log.events.back(), "connect Game");
}

TEST_F(GameSocketTest, TcpConnectFailuresReachTheScripts) {
  int closedPort = 0;
  {
    gh::test::TcpTestServer probe;
    closedPort = probe.Port();
  }
  sockets->SetSocketType(TcpSocket::Type());
  sockets->Connect("127.0.0.1", closedPort);
  ASSERT_TRUE(TickUntilEvents(1));
  EXPECT_EQ(log.events, std::vector<std::string>{"disconnect Game"});
  EXPECT_TRUE(sockets->Socket().IsConnecting());
}

TEST_F(GameSocketTest, ConnectingAgainReportsTheOldEndBeforeTheNewStart) {
  gh::test::WsTestServer first;
  gh::test::WsTestServer second;
  sockets->Connect(first.Url(), 0);
  ASSERT_TRUE(TickUntilEvents(1));
  // Calls the client itself while it is still connected. It must end the old connection first, so
  // listeners see its disconnect before the new connect.
  sockets->Socket().Connect(WebSocket::Type(), second.Url(), 0);
  ASSERT_TRUE(TickUntilEvents(3));
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"connect Game", "disconnect Game", "connect Game"}));
  ASSERT_TRUE(first.WaitForEnd(0));
  EXPECT_TRUE(second.WaitForConnections(1));
}

TEST_F(GameSocketTest, NamedClients) {
  gh::test::WsTestServer server(gh::test::WsTestServer::Options::Echo());
  sockets->SendMessage("Lobby", 1, B("x"));
  EXPECT_EQ(logs.Count(gh::LogLevel::Error, "Cannot find socket with name Lobby", "Socket"), 1u);
  // Only Connect creates a named client. Reconnect and Disconnect with an unknown name do nothing,
  // which the lookup below confirms.
  sockets->Reconnect("Lobby");
  sockets->Disconnect("Lobby");
  EXPECT_EQ(sockets->FindSocket("Lobby"), nullptr);

  sockets->Connect("Lobby", server.Url("/lobby"), 0);
  ASSERT_NE(sockets->FindSocket("Lobby"), nullptr);
  EXPECT_TRUE(sockets->FindSocket("Lobby")->IsInited());
  sockets->Connect(server.Url("/game"), 0);
  // The two clients connect independently and may finish in either order, so the wait counts each
  // name instead of comparing the list.
  ASSERT_TRUE(TickUntil(
      world, [&] { return log.Count("connect Lobby") == 1 && log.Count("connect Game") == 1; }));
  sockets->SendMessage("Lobby", 3, B("lobby"));
  ASSERT_TRUE(TickUntil(world, [&] { return log.Count("message 3") == 1; }));
  sockets->DisconnectAll();
  world.Tick(1.0 / 60);
  EXPECT_EQ(log.Count("disconnect Lobby"), 1u);
  EXPECT_EQ(log.Count("disconnect Game"), 1u);
}

TEST_F(GameSocketTest, OversizedSendsAreRefusedAndLogged) {
  gh::test::WsTestServer server;
  sockets->Connect(server.Url(), 0);
  ASSERT_TRUE(TickUntilEvents(1));
  // The client throws for an oversized body, and the manager turns that into a logged error, so
  // the exception does not reach the caller here.
  sockets->SendMessage(9, Pattern(MaxBodyLength + 1));
  EXPECT_EQ(logs.Count(gh::LogLevel::Error, "SendMessage 9 fail!", "Socket"), 1u);
  sockets->SendMessage("Game", 9, Pattern(70000));
  EXPECT_EQ(logs.Count(gh::LogLevel::Error, "SendMessage 9 to Game fail!", "Socket"), 1u);
  sockets->SendMessage(10, B("ok"));
  // The only message the server receives is number 10, so the refused sends left no partial frame
  // behind and the connection is still usable.
  ASSERT_TRUE(server.WaitForMessages(0, 1));
  Settle();
  EXPECT_EQ(server.Messages(0).size(), 1u);
  EXPECT_EQ(server.Messages(0)[0], Frame(10, B("ok")));
}

// Counts how often it decodes, to show that ids without listeners are not decoded.
class CountingDecoder final : public IDecoder<std::any> {
 public:
  std::any Decode(Bytes bytes) const override {
    ++calls;
    return std::string(bytes.begin(), bytes.end());
  }
  // Decode is const in the interface, so the counter has to be mutable.
  mutable int calls = 0;
};

TEST_F(GameSocketTest, HostListenersGetDecodedBodiesOfTheirIdOnly) {
  EXPECT_EQ(GameSocket::GetEventName(-5), "socket_event_-5");
  EXPECT_EQ(GameSocket::GetEventName(300), "socket_event_300");
  auto decoder = std::make_shared<CountingDecoder>();
  sockets->MessageDecoder = decoder;
  std::vector<std::string> seen;
  // The pair identifies the listener for later removal. The callback refers to a local variable,
  // so it must be removed before the test returns, as TearDown runs only after the locals are
  // gone.
  sockets->AddListener(-5, {this, 1}, [&](const gh::EventPayload& p) {
    // The cast needs the exact type the decoder put into the payload, here std::string. With no
    // decoder set the payload holds Bytes instead.
    seen.push_back(std::any_cast<std::string>(p));
  });

  gh::test::WsTestServer server;
  sockets->Connect(server.Url(), 0);
  ASSERT_TRUE(TickUntilEvents(1));
  server.Send(0, Concat({Frame(-5, B("mine")), Frame(6, B("other"))}));
  ASSERT_TRUE(TickUntilEvents(3));
  EXPECT_EQ(seen, std::vector<std::string>{"mine"});
  // Two messages arrived but only -5 had a listener, so decoding ran once and message 6 skipped it
  // while still reaching OnMessageReceived.
  EXPECT_EQ(decoder->calls, 1);

  // Without a decoder the listener gets the body bytes.
  sockets->MessageDecoder.reset();
  sockets->RemoveListeners(-5);
  Bytes raw;
  sockets->AddListener(6, {this, 2},
                       [&](const gh::EventPayload& p) { raw = std::any_cast<Bytes>(p); });
  server.Send(0, Frame(6, B("bytes")));
  ASSERT_TRUE(TickUntilEvents(4));
  EXPECT_EQ(raw, B("bytes"));
  EXPECT_TRUE(sockets->RemoveListener(6, {this, 2}));
  sockets->RemoveListeners();
}

TEST_F(GameSocketTest, AFailingHandlerDoesNotStopTheOtherEvents) {
  gh::test::WsTestServer server;
  // Added after the log's own handler, so message 1 is recorded before this one throws. The
  // manager logs the exception and goes on to message 2.
  sockets->OnMessageReceived.Add([](std::int16_t id, Bytes) {
    if (id == 1) throw std::runtime_error("handler broke");
  });
  sockets->Connect(server.Url(), 0);
  ASSERT_TRUE(TickUntilEvents(1));
  server.Send(0, Concat({Frame(1, {}), Frame(2, {})}));
  ASSERT_TRUE(TickUntilEvents(3));
  EXPECT_EQ(log.events.back(), "message 2");
  EXPECT_EQ(logs.Count(gh::LogLevel::Error, "handler broke", "Socket"), 1u);
}

TEST_F(GameSocketTest, DestroyingTheContainerPurgesEveryClient) {
  gh::test::WsTestServer server;
  sockets->Connect(server.Url(), 0);
  sockets->Connect("Other", server.Url(), 0);
  ASSERT_TRUE(TickUntilEvents(2));
  world.Destroy(*world.Find("SocketContainer"));
  // Destroy takes effect during the next frame, unlike the DestroyImmediate used in TearDown, so
  // this Tick is needed before checking Instance.
  world.Tick(1.0 / 60);
  EXPECT_EQ(GameSocket::Instance(), nullptr);
  ASSERT_TRUE(server.WaitForEnd(0));
  // Both clients use the same server, so connections 0 and 1 must both end: the purge covers named
  // clients as well as the default one.
  ASSERT_TRUE(server.WaitForEnd(1));
}

}  // namespace
}  // namespace Game::test
