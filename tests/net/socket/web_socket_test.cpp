// The WebSocket transport against real servers on loopback, plain and TLS.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "net/socket/network_service.h"
#include "net/socket/web_socket.h"
#include "net/socket/websocket_uri.h"
#include "platform/log/logger.h"
#include "support/ws_test_cert.h"
#include "support/ws_test_server.h"
#include "transport_recorder.h"

namespace Game::test {
namespace {

// Each row of the table is one address with the parts expected from it. Rows that must be refused
// give just the text and false, and the defaulted fields are not looked at for them.
TEST(WebSocketUri, ParsesTheServerAddress) {
  struct Case {
    const char* text;
    bool ok;
    bool secure = false;
    const char* host = "";
    const char* port = "";
    const char* target = "";
    const char* hostHeader = "";
  };
  const Case cases[] = {
      {"ws://127.0.0.1:9000/game?x=1", true, false, "127.0.0.1", "9000", "/game?x=1",
       "127.0.0.1:9000"},
      {"wss://example.test/", true, true, "example.test", "443", "/", "example.test"},
      {"WS://h", true, false, "h", "80", "/", "h"},
      {"ws://[::1]:81/p#frag", true, false, "::1", "81", "/p", "[::1]:81"},
      {"ws://h?q", true, false, "h", "80", "/?q", "h"},
      {"http://h/", false},
      {"ws://", false},
      {"ws://h:/", false},
      {"ws://h:99999/", false},
      {"ws://h:0/", false},
      {"ws://user@h/", false},
      {"127.0.0.1", false},
  };
  for (const auto& c : cases) {
    std::string error;
    auto uri = ParseWebSocketUri(c.text, error);
    // An assertion, because the lines below dereference uri. A mismatch ends the whole test, not
    // just this row.
    ASSERT_EQ(uri.has_value(), c.ok) << c.text << " " << error;
    if (!c.ok) {
      // The message of a refusal has to quote the address, so that a log reader can tell which one
      // was wrong.
      EXPECT_NE(error.find(c.text), std::string::npos);
      continue;
    }
    EXPECT_EQ(uri->secure, c.secure) << c.text;
    EXPECT_EQ(uri->host, c.host) << c.text;
    EXPECT_EQ(uri->port, c.port) << c.text;
    EXPECT_EQ(uri->target, c.target) << c.text;
    EXPECT_EQ(uri->HostHeader(), c.hostHeader) << c.text;
  }
}

TEST(WebSocketUri, RefusesSpacesAndControlCharactersAnywhere) {
  // The characters sit in the path, the query, the host and before the scheme, since a check of
  // the path alone would let some of them through. 0x7f is the DEL control character, which lies
  // above the space and is easily missed by a "less than 0x20" test.
  for (const char* text : {"ws://h/a b", "ws://h/a\r\nX-Injected: 1", "ws://h/\t", "ws://h\x7f/",
                           "ws://h/?q=\n", " ws://h/"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseWebSocketUri(text, error).has_value());
    EXPECT_NE(error.find("spaces and control characters are not allowed"), std::string::npos);
    // The log line stays one line.
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
  }
}

// Runs one socket against a network service and collects its callbacks and log lines. The socket
// is built on a reference to the service, so it has to go first: TearDown resets it before Stop,
// and it is declared last so that member destruction keeps the same order.
class WebSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { network->Start(); }
  void TearDown() override {
    socket.reset();
    network->Stop();
  }
  // Swaps in a service with other settings. The old socket is dropped and the old service stopped
  // before the assignment destroys it. Call it before Open, because a socket opened earlier is
  // gone afterwards.
  void UseSettings(SocketSettings settings) {
    socket.reset();
    network->Stop();
    network = std::make_unique<NetworkService>(std::move(settings));
    network->Start();
  }
  // Starts an attempt and returns without waiting for its outcome, which arrives through the
  // recorder. The callbacks are set before Connect, as events may come from another thread at
  // once. The returned reference lasts until the next Open or UseSettings.
  WebSocket& Open(const std::string& url) {
    socket = std::make_unique<WebSocket>(*network);
    socket->SetCallbacks(recorder.Callbacks());
    socket->Connect(url, 0);
    return *socket;
  }

  gh::LogCapture logs;
  std::unique_ptr<NetworkService> network = std::make_unique<NetworkService>();
  TransportRecorder recorder;
  std::unique_ptr<WebSocket> socket;
};

TEST_F(WebSocketTest, SendsEachFrameAsOneBinaryMessageInOrder) {
  gh::test::WsTestServer server;
  Open(server.Url("/game"));
  ASSERT_TRUE(recorder.WaitFor("connect"));
  EXPECT_TRUE(socket->IsConnected());
  // The connect callback doesn't run on the thread that called Connect, so real handlers need
  // their own synchronisation.
  EXPECT_NE(recorder.Events()[0].thread, std::this_thread::get_id());
  socket->SendMessage(Frame(1, B("a")));
  // A frame without a body still has to become a message of its own, and the next one covers the
  // largest allowed body.
  socket->SendMessage(Frame(2, {}));
  socket->SendMessage(Frame(3, Pattern(MaxBodyLength)));
  ASSERT_TRUE(server.WaitForMessages(0, 3));
  auto messages = server.Messages(0);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], Frame(1, B("a")));
  EXPECT_EQ(messages[1], Frame(2, {}));
  EXPECT_EQ(messages[2], Frame(3, Pattern(MaxBodyLength)));
  EXPECT_EQ(server.Target(0), "/game");
}

TEST_F(WebSocketTest, ALargeMessageArrivesInChunksOfAtMostTheReadSize) {
  gh::test::WsTestServer server;
  Open(server.Url());
  ASSERT_TRUE(recorder.WaitFor("connect"));
  // The client's connect event doesn't show that the server has registered its side yet, and Send
  // below addresses connection 0.
  ASSERT_TRUE(server.WaitForConnections(1));
  server.Send(0, Pattern(70000));
  ASSERT_TRUE(recorder.WaitForBytes(70000));
  EXPECT_EQ(recorder.Received(), Pattern(70000));
  // One message may reach the receiver in several pieces, so a handler must join chunks itself and
  // can't treat a chunk as a whole message.
  EXPECT_GE(recorder.Count("chunk"), 2u);
  for (const auto& e : recorder.Events()) {
    if (e.kind == "chunk") {
      EXPECT_LE(e.bytes.size(), static_cast<size_t>(WebSocket::MAX_READ));
    }
  }
}

TEST_F(WebSocketTest, ServerCloseReportsOnceAndNamesTheState) {
  gh::test::WsTestServer server;
  Open(server.Url());
  ASSERT_TRUE(recorder.WaitFor("connect"));
  ASSERT_TRUE(server.WaitForConnections(1));
  server.Close(0, 1000);
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  // The log line is awaited separately, because the disconnect report can arrive before it is
  // written.
  ASSERT_TRUE(WaitUntil([&] { return logs.Contains("WebSocket close with reason:"); }));
  EXPECT_FALSE(socket->IsConnected());
  EXPECT_EQ(recorder.Count("disconnect"), 1u);
  // A close started by the server is reported from another thread, unlike a local Disconnect,
  // which reports on the caller's.
  EXPECT_NE(recorder.Events().back().thread, std::this_thread::get_id());
  EXPECT_EQ(
      logs.Count(gh::LogLevel::Debug,
                 "WebSocket closed in StartReceiveMessage because of NormalClosure", "WebSocket"),
      1u);
  EXPECT_EQ(logs.Count(gh::LogLevel::Debug,
                       "WebSocket close with reason: WebSocket changed to state CloseReceived",
                       "WebSocket"),
            1u);
  // Disconnect after the server's close must not add a second report.
  socket->Disconnect();
  EXPECT_EQ(recorder.Count("disconnect"), 1u);
}

TEST_F(WebSocketTest, FailedConnectReportsOnceWithItsReason) {
  // The probe server lends its port number and is destroyed at the end of the block, so the
  // connect below goes to a port it no longer listens on.
  int closedPort = 0;
  {
    gh::test::WsTestServer probe;
    closedPort = probe.Port();
  }
  Open("ws://127.0.0.1:" + std::to_string(closedPort) + "/");
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  ASSERT_TRUE(WaitUntil([&] { return logs.Contains("WebSocket connect to"); }));
  // Leaves time for a wrong second report to turn up. Without the pause the count of one could be
  // checked too early.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(recorder.Count("disconnect"), 1u);
  EXPECT_EQ(recorder.Count("connect"), 0u);
  EXPECT_EQ(logs.Count(gh::LogLevel::Debug, "WebSocket close with reason: ConnectServer fail",
                       "WebSocket"),
            1u);
  EXPECT_EQ(logs.Count(gh::LogLevel::Warning, "WebSocket connect to ws://127.0.0.1", "WebSocket"),
            1u);
}

TEST_F(WebSocketTest, InvalidUriIsAFailedConnect) {
  Open("tcp://127.0.0.1:1/");
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  ASSERT_TRUE(WaitUntil([&] { return logs.Contains("Invalid URI"); }));
  // A path that would split the request line never reaches the server.
  gh::test::WsTestServer server;
  // Forgets the first attempt's disconnect, which would otherwise satisfy the next wait
  // immediately.
  recorder.Reset();
  Open(server.Url("/game\r\nX-Injected: yes"));
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  EXPECT_EQ(recorder.Count("connect"), 0u);
  EXPECT_EQ(server.Accepted(), 0u);
}

TEST_F(WebSocketTest, DisconnectReportsOnTheCallersThreadThenCloses) {
  gh::test::WsTestServer server;
  Open(server.Url());
  ASSERT_TRUE(recorder.WaitFor("connect"));
  socket->Disconnect();
  // Read without waiting: Disconnect calls the callback before it returns.
  auto events = recorder.Events();
  ASSERT_EQ(events.back().kind, "disconnect");
  EXPECT_EQ(events.back().thread, std::this_thread::get_id());
  EXPECT_FALSE(socket->IsConnected());
  // The closing handshake carries no status code.
  ASSERT_TRUE(server.WaitForEnd(0));
  // An optional holding 0 is not an empty optional, so this also requires that a close from the
  // client was seen.
  EXPECT_EQ(server.ClientCloseCode(0), std::optional<std::uint16_t>(0));
  ASSERT_TRUE(WaitUntil([&] { return logs.Contains("WebSocket close with reason: Disconnect"); }));
  EXPECT_EQ(recorder.Count("disconnect"), 1u);
  socket->Disconnect();
  EXPECT_EQ(recorder.Count("disconnect"), 1u);
}

TEST_F(WebSocketTest, DisconnectOfAClosedTransportCallsNothing) {
  // Never connected, so there is no state to leave and nothing to report. As a local it is
  // destroyed before TearDown stops the network.
  WebSocket idle(*network);
  idle.SetCallbacks(recorder.Callbacks());
  idle.Disconnect();
  EXPECT_TRUE(recorder.Events().empty());
}

TEST_F(WebSocketTest, MalformedFrameClosesWithOneReport) {
  gh::test::WsTestServer server;
  // Built by hand instead of through Open, because one callback has to be replaced before Connect.
  socket = std::make_unique<WebSocket>(*network);
  auto callbacks = recorder.Callbacks();
  // Stands in for a frame parser that rejects its input. It throws whatever the bytes are, so the
  // content sent below doesn't matter; the exception has to end the connection and not escape the
  // receiving thread.
  callbacks.OnReceiveMessage = [](std::span<const std::uint8_t>) -> bool {
    throw SocketException("Malformed frame");
  };
  socket->SetCallbacks(callbacks);
  socket->Connect(server.Url(), 0);
  ASSERT_TRUE(recorder.WaitFor("connect"));
  ASSERT_TRUE(server.WaitForConnections(1));
  server.Send(0, B({0x00, 0x01, 0x00, 0x01}));
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  ASSERT_TRUE(server.WaitForEnd(0));
  ASSERT_TRUE(WaitUntil(
      [&] { return logs.Contains("WebSocket close with reason: Receive message fail"); }));
  // The exception's own text is logged once as an error, apart from the line that gives the reason
  // for closing.
  EXPECT_EQ(logs.Count(gh::LogLevel::Error, "Malformed frame", "WebSocket"), 1u);
}

TEST_F(WebSocketTest, MessagesAboveTheSizeLimitCloseTheConnection) {
  SocketSettings settings;
  settings.maxMessageSize = 1000;
  UseSettings(settings);
  gh::test::WsTestServer server;
  Open(server.Url());
  ASSERT_TRUE(recorder.WaitFor("connect"));
  ASSERT_TRUE(server.WaitForConnections(1));
  // Exactly 1000 bytes still pass, so the limit is inclusive, and one byte more closes the
  // connection.
  server.Send(0, Pattern(1000));
  ASSERT_TRUE(recorder.WaitForBytes(1000));
  server.Send(0, Pattern(1001));
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  // The total stays at 1000: no part of the oversized message is handed to the receiver.
  EXPECT_EQ(recorder.Received().size(), 1000u);
}

TEST_F(WebSocketTest, AQuietConnectionSendsKeepAlivePings) {
  SocketSettings settings;
  settings.keepAliveInterval = std::chrono::milliseconds(20);
  UseSettings(settings);
  gh::test::WsTestServer server;
  Open(server.Url());
  ASSERT_TRUE(recorder.WaitFor("connect"));
  // Two pings, not one, show that the timer is armed again after it fires.
  ASSERT_TRUE(WaitUntil([&] { return server.Pings(0) >= 2; }));
  EXPECT_TRUE(socket->IsConnected());
  // A close while pings are due still ends in one clean closing handshake.
  socket->Disconnect();
  ASSERT_TRUE(server.WaitForEnd(0));
  EXPECT_EQ(server.ClientCloseCode(0), std::optional<std::uint16_t>(0));
  EXPECT_EQ(recorder.Count("disconnect"), 1u);
}

// wss:// with a certificate made for this run.
class SecureWebSocketTest : public WebSocketTest {
 protected:
  // Writes the certificate to the temporary directory. The process id in the name keeps test
  // processes running side by side from overwriting each other's file. The caller removes it.
  static std::filesystem::path CaFile(const gh::test::TestCertificate& cert, const char* name) {
    return gh::test::WritePemFile(
        std::filesystem::temp_directory_path() /
            (std::string(name) + "-" + std::to_string(::getpid()) + ".pem"),
        cert.certificatePem);
  }
};

TEST_F(SecureWebSocketTest, TrustsTheConfiguredCaAndChecksTheHostName) {
  // The certificate is self-signed, so the same PEM serves as the server's identity and as the CA
  // the client trusts. It names both a DNS host and an IP address, and the loop tries each.
  auto cert = gh::test::MakeSelfSignedCertificate({"localhost"}, {"127.0.0.1"});
  auto ca = CaFile(cert, "gamehost-ws-ca");
  SocketSettings settings;
  settings.caFile = ca.string();
  UseSettings(settings);
  gh::test::WsTestServer server(
      gh::test::WsTestServer::Options::Tls(cert.certificatePem, cert.privateKeyPem, true));

  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    // Without the reset the second host would pass on the first one's connect event, and its bytes
    // would be added to those already received.
    recorder.Reset();
    Open(server.Url("/", host));
    ASSERT_TRUE(recorder.WaitFor("connect"));
    socket->SendMessage(Frame(4, B("secret")));
    ASSERT_TRUE(recorder.WaitForBytes(10));
    // What comes back equals what was sent, so this server has to echo.
    EXPECT_EQ(recorder.Received(), Frame(4, B("secret")));
    socket->Disconnect();
  }
  std::filesystem::remove(ca);
}

TEST_F(SecureWebSocketTest, RefusesUntrustedOrMisnamedCertificates) {
  // Neither name is the loopback address that the client will dial.
  auto cert = gh::test::MakeSelfSignedCertificate({"other.test"}, {"10.1.2.3"});
  gh::test::WsTestServer server(
      gh::test::WsTestServer::Options::Tls(cert.certificatePem, cert.privateKeyPem));

  // Not in the system store.
  Open(server.Url());
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  EXPECT_EQ(recorder.Count("connect"), 0u);

  // Trusted, but made for another name.
  auto ca = CaFile(cert, "gamehost-ws-other");
  SocketSettings settings;
  settings.caFile = ca.string();
  UseSettings(settings);
  // The CA file now makes the certificate trusted, leaving the wrong name as the cause of refusal.
  // The old disconnect is cleared so that the wait sees the new one.
  recorder.Reset();
  Open(server.Url());
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  EXPECT_EQ(recorder.Count("connect"), 0u);
  // The server lives through both attempts, so zero covers the two of them.
  EXPECT_EQ(server.Accepted(), 0u);
  std::filesystem::remove(ca);
}

TEST_F(SecureWebSocketTest, AMissingCaFileFailsTheAttempt) {
  // The service starts even with a CA path that doesn't exist; the trouble shows up as a failed
  // attempt, with the usual disconnect report and log line.
  SocketSettings settings;
  settings.caFile = "/nonexistent/ca.pem";
  UseSettings(settings);
  Open("wss://127.0.0.1:1/");
  ASSERT_TRUE(recorder.WaitFor("disconnect"));
  ASSERT_TRUE(
      WaitUntil([&] { return logs.Contains("WebSocket connect to wss://127.0.0.1:1/ fail"); }));
}

}  // namespace
}  // namespace Game::test
