#pragma once
// A WebSocket server on loopback (plain or TLS) for the socket tests and
// benchmarks. It runs its own network thread, accepts any number of
// connections (numbered from 0 in accept order), records every binary
// message and the request target of each, and sends, floods, echoes, closes
// or drops on request. Every wait is bounded.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gh::test {

using namespace std::chrono_literals;

class WsTestServer {
 public:
  struct Options {
    bool echo = false;           // send every received message back
    std::string certificatePem;  // with privateKeyPem: serve wss://
    std::string privateKeyPem;

    static Options Echo() {
      Options o;
      o.echo = true;
      return o;
    }
    static Options Tls(std::string certificatePem, std::string privateKeyPem, bool echo = false) {
      Options o;
      o.echo = echo;
      o.certificatePem = std::move(certificatePem);
      o.privateKeyPem = std::move(privateKeyPem);
      return o;
    }
  };

  WsTestServer();
  explicit WsTestServer(Options options);
  ~WsTestServer();
  WsTestServer(const WsTestServer&) = delete;
  WsTestServer& operator=(const WsTestServer&) = delete;

  std::uint16_t Port() const;
  // "ws://127.0.0.1:PORT/path" (wss:// when serving TLS); `host` replaces the address.
  std::string Url(const std::string& path = "/", const std::string& host = "127.0.0.1") const;

  size_t Accepted() const;  // connections whose opening handshake completed
  bool WaitForConnections(size_t count, std::chrono::milliseconds timeout = 5s) const;
  std::string Target(size_t index) const;

  std::vector<std::vector<std::uint8_t>> Messages(size_t index) const;
  bool WaitForMessages(size_t index, size_t count, std::chrono::milliseconds timeout = 5s) const;

  // One binary message, after earlier sends of that connection.
  void Send(size_t index, std::vector<std::uint8_t> message);
  // The same message `count` times, back to back.
  void SendMany(size_t index, std::vector<std::uint8_t> message, size_t count);
  // Starts the closing handshake with `code`.
  void Close(size_t index, std::uint16_t code = 1000);
  // Drops the TCP connection without a closing handshake.
  void Drop(size_t index);

  // The connection has ended; the client's close code when it sent one.
  bool WaitForEnd(size_t index, std::chrono::milliseconds timeout = 5s) const;
  std::optional<std::uint16_t> ClientCloseCode(size_t index) const;
  // Pings the client has sent on that connection.
  size_t Pings(size_t index) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gh::test
