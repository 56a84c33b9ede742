// The TCP transport against a real server on loopback.
#include <gtest/gtest.h>

#include "net/socket/network_service.h"
#include "net/socket/tcp_socket.h"
#include "platform/log/logger.h"
#include "support/tcp_test_server.h"
#include "transport_recorder.h"

namespace Game::test {
namespace {

// The socket holds a reference to the network service and reports into the recorder, so it is
// declared last and TearDown destroys it before stopping the service.
class TcpSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { network.Start(); }
  void TearDown() override {
    socket.reset();
    network.Stop();
  }
  // Callbacks are set before Connect so that no event is missed. The call returns without waiting
  // for the outcome, so callers wait on the recorder.
  TcpSocket& Open(const std::string& host, int port) {
    socket = std::make_unique<TcpSocket>(network);
    socket->SetCallbacks(recorder.Callbacks());
    socket->Connect(host, port);
    return *socket;
  }

  gh::LogCapture logs;
  NetworkService network;
  TransportRecorder recorder;
  std::unique_ptr<TcpSocket> socket;
};

TEST_F(TcpSocketTest, ConnectsWithTheFamilyOfTheFirstAddress) {
  gh::test::TcpTestServer v4;
  Open("127.0.0.1", v4.Port());
  ASSERT_TRUE(recorder.WaitFor("connect"));
  EXPECT_TRUE(socket->IsConnected());
  EXPECT_EQ(socket->AddressFamily(), 4);
  // The connect callback must come from another thread than the one that called Connect.
  EXPECT_NE(recorder.Events()[0].thread, std::this_thread::get_id());
  ASSERT_TRUE(v4.WaitForConnections(1));
  EXPECT_EQ(v4.PeerAddress(0), "127.0.0.1");

  // The IPv6 half comes last because a host without that loopback makes the server's constructor
  // throw. The skip then happens after the IPv4 checks have run.
  std::unique_ptr<gh::test::TcpTestServer> v6;
  try {
    v6 = std::make_unique<gh::test::TcpTestServer>(gh::test::TcpTestServer::Options{"::1", false});
  } catch (const std::exception&) {
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  // Declared before the socket that reports into it, so that it is destroyed after that socket.
  TransportRecorder second;
  TcpSocket six(network);
  six.SetCallbacks(second.Callbacks());
  six.Connect("::1", v6->Port());
  ASSERT_TRUE(second.WaitFor("connect"));
  EXPECT_EQ(six.AddressFamily(), 6);
}

TEST_F(TcpSocketTest, CarriesBytesBothWaysInOrder) {
  gh::test::TcpTestServer server;
  Open("127.0.0.1", server.Port());
  ASSERT_TRUE(recorder.WaitFor("connect"));
  Bytes expected;
  // Bodies grow by 7 bytes from empty to 1393, so the 200 frames make 800 bytes of heads and
  // 139300 of bodies, 140100 in all. Different seeds make swapped or mixed frames show up.
  for (int i = 0; i < 200; ++i) {
    Bytes frame = Frame(static_cast<std::int16_t>(i),
                        Pattern(static_cast<size_t>(i * 7), static_cast<unsigned>(i)));
    // The bytes are copied before the frame is moved into SendMessage.
    expected.insert(expected.end(), frame.begin(), frame.end());
    socket->SendMessage(std::move(frame));
  }
  ASSERT_TRUE(server.WaitForBytes(0, expected.size()));
  EXPECT_EQ(server.Received(0), expected);

  // These bytes are not framed: the transport passes on raw chunks and leaves the splitting into
  // messages to its receiver.
  server.Send(0, Pattern(20000));
  ASSERT_TRUE(recorder.WaitForBytes(20000));
  EXPECT_EQ(recorder.Received(), Pattern(20000));
  for (const auto& e : recorder.Events()) {
    if (e.kind == "chunk") {
      EXPECT_LE(e.bytes.size(), static_cast<size_t>(TcpSocket::MAX_READ));
    }
  }
  // No chunk exceeds MAX_READ, so three are certain as long as that limit is below 10000 bytes.
  EXPECT_GE(recorder.Count("chunk"), 3u);
}

TEST_F(TcpSocketTest, PeerCloseReportsOnceOnTheNetworkThread) {
  gh::test::TcpTestServer server;
  Open("127.0.0.1", server.Port());
  ASSERT_TRUE(recorder.WaitFor("connect"));
  ASSERT_TRUE(server.WaitForConnections(1));
  server.Close(0);
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  EXPECT_FALSE(socket->IsConnected());
  // The end was already reported when the peer closed, so this call must add no second one. The
  // pause gives a late duplicate time to appear.
  socket->Disconnect();
  std::this_thread::sleep_for(20ms);
  auto events = recorder.Events();
  EXPECT_EQ(recorder.Count("disconnect"), 1u);
  EXPECT_NE(events.back().thread, std::this_thread::get_id());
}

TEST_F(TcpSocketTest, DisconnectReportsOnceOnTheCallersThread) {
  gh::test::TcpTestServer server;
  Open("127.0.0.1", server.Port());
  ASSERT_TRUE(recorder.WaitFor("connect"));
  // Disconnect runs the callback before it returns, which is why the events are read without a
  // wait.
  socket->Disconnect();
  auto events = recorder.Events();
  ASSERT_EQ(events.back().kind, "disconnect");
  EXPECT_EQ(events.back().thread, std::this_thread::get_id());
  EXPECT_FALSE(socket->IsConnected());
  ASSERT_TRUE(server.WaitForPeerClose(0));
  // Leaves time for the network thread to report the same end again, which it must not do.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(recorder.Count("disconnect"), 1u);
  socket->Disconnect();
  EXPECT_EQ(recorder.Count("disconnect"), 1u);
}

TEST_F(TcpSocketTest, DisconnectBeforeAnyConnectionCallsNothing) {
  TcpSocket idle(network);
  idle.SetCallbacks(recorder.Callbacks());
  idle.Disconnect();
  EXPECT_TRUE(recorder.Events().empty());
  // An attempt cut off at once reports an end only if it had opened.
  gh::test::TcpTestServer server;
  Open("127.0.0.1", server.Port());
  socket->Disconnect();
  // The attempt may or may not have opened before the cut, so the counts can be 0 and 0 or 1 and
  // 1. The idle socket shares this recorder but added nothing to it.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recorder.Count("disconnect"), recorder.Count("connect"));
}

TEST_F(TcpSocketTest, FailedAttemptsAreReported) {
  // A port with nothing listening: take a free one and release it.
  int closedPort = 0;
  {
    // The inner scope destroys the probe, which frees its port before the connect.
    gh::test::TcpTestServer probe;
    closedPort = probe.Port();
  }
  Open("127.0.0.1", closedPort);
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  // A failed attempt gives a disconnect with no connect before it, unlike an attempt that the
  // caller cuts off.
  EXPECT_EQ(recorder.Count("connect"), 0u);
  EXPECT_FALSE(socket->IsConnected());
  EXPECT_EQ(recorder.Count("disconnect"), 1u);
  EXPECT_EQ(logs.Count(gh::LogLevel::Warning, "TcpSocket connect to 127.0.0.1", "Socket"), 1u);
}

TEST_F(TcpSocketTest, ReceiveFailureClosesTheConnection) {
  gh::test::TcpTestServer server;
  socket = std::make_unique<TcpSocket>(network);
  // Only the receive callback is replaced, so connects and disconnects are still recorded but
  // chunks are not. The handler throws on whatever arrives, so the content of the four bytes sent
  // below plays no part.
  auto callbacks = recorder.Callbacks();
  callbacks.OnReceiveMessage = [](std::span<const std::uint8_t>) -> bool {
    throw SocketException("Malformed frame");
  };
  socket->SetCallbacks(callbacks);
  socket->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(recorder.WaitFor("connect"));
  server.Send(0, B({0x00, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  EXPECT_TRUE(server.WaitForPeerClose(0));
}

}  // namespace
}  // namespace Game::test
