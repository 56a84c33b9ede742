#pragma once
// WebSocket: the default transport of the game sockets. It opens a ws:// or
// wss:// connection to a server URI, reads received data in chunks of up to
// MAX_READ bytes, sends each frame as one binary message from a queue (one
// send loop at a time), and closes with a closing handshake.
//
// wss:// verifies the server's certificate chain against the system store
// (plus the CA file of the settings) and its host name; a connection that
// fails either is refused like any other failed attempt.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "net/socket/socket_link.h"
#include "net/socket/socket_protocol.h"

namespace Game {

// States of a connection; their names appear in close reasons.
enum class WebSocketState { None, Connecting, Open, CloseSent, CloseReceived, Closed, Aborted };
const char* ToString(WebSocketState state);

// The name of a close status code as it appears in the log ("NormalClosure").
std::string CloseStatusName(int code);

class WebSocket final : public ISocketProtocol {
 public:
  static constexpr int MAX_READ = 65536;
  // A ping goes out after this long without received data (the default of
  // SocketSettings::keepAliveInterval).
  static constexpr std::chrono::hours KeepAliveInterval{24};

  explicit WebSocket(NetworkService& network);
  ~WebSocket() override;
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  static SocketType Type();

  void SetCallbacks(SocketCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
  bool IsConnected() const override { return State() == WebSocketState::Open; }
  // `server` is the whole URI ("ws://127.0.0.1:9000/game"); `port` is ignored.
  void Connect(const std::string& server, int port) override;
  void Disconnect() override;
  SendResult SendMessage(Bytes message) override;
  void ResumeReceive() override;

  WebSocketState State() const;

  class Session;

 private:
  NetworkService& network_;
  SocketCallbacks callbacks_;
  std::shared_ptr<SocketLink> link_;  // one per attempt, shared with its session
  std::shared_ptr<Session> session_;
};

}  // namespace Game
