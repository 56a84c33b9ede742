#pragma once
// TcpSocket: the transport of a socket client over a plain TCP connection.
// It resolves the server, connects with the address family of the server's
// first address, reads the stream in chunks of up to MAX_READ bytes and
// writes whole frames one after another, all on the network thread.
//
// A failed attempt reports OnDisconnect (forced), so the client learns of it
// the same way as with the WebSocket transport; an attempt that has not
// connected within SocketSettings::connectTimeout fails.
#include <memory>
#include <string>

#include "net/socket/socket_link.h"
#include "net/socket/socket_protocol.h"

namespace Game {

class TcpSocket final : public ISocketProtocol {
 public:
  static constexpr int MAX_READ = 8192;

  explicit TcpSocket(NetworkService& network);
  ~TcpSocket() override;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  static SocketType Type();

  void SetCallbacks(SocketCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
  bool IsConnected() const override;
  // `server` is a host name or an address literal.
  void Connect(const std::string& server, int port) override;
  void Disconnect() override;
  SendResult SendMessage(Bytes message) override;
  void ResumeReceive() override;

  // 4 or 6 once connected over IPv4 or IPv6, else 0.
  int AddressFamily() const;

  class Session;

 private:
  NetworkService& network_;
  SocketCallbacks callbacks_;
  std::shared_ptr<SocketLink> link_;  // one per attempt, shared with its session
  std::shared_ptr<Session> session_;
};

}  // namespace Game
