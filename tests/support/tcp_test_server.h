#pragma once
// A plain TCP server on loopback for the socket tests and benchmarks. It
// runs its own network thread, accepts any number of connections (numbered
// from 0 in accept order), records what each receives, and sends, floods,
// echoes or closes on request. Every wait is bounded.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gh::test {

using namespace std::chrono_literals;

class TcpTestServer {
 public:
  struct Options {
    std::string address = "127.0.0.1";  // "::1" for IPv6
    bool echo = false;                  // write every received chunk back

    static Options Echo() {
      Options o;
      o.echo = true;
      return o;
    }
  };

  TcpTestServer();
  explicit TcpTestServer(Options options);
  ~TcpTestServer();
  TcpTestServer(const TcpTestServer&) = delete;
  TcpTestServer& operator=(const TcpTestServer&) = delete;

  std::uint16_t Port() const;
  size_t Accepted() const;
  bool WaitForConnections(size_t count, std::chrono::milliseconds timeout = 5s) const;

  // Bytes received on connection `index` so far.
  std::vector<std::uint8_t> Received(size_t index) const;
  bool WaitForBytes(size_t index, size_t count, std::chrono::milliseconds timeout = 5s) const;
  // The client's address as the server sees it ("127.0.0.1", "::1").
  std::string PeerAddress(size_t index) const;

  // Writes the bytes in one write, after earlier sends of that connection.
  void Send(size_t index, std::vector<std::uint8_t> bytes);
  // Writes the same bytes `count` times, one write each, back to back.
  void SendMany(size_t index, std::vector<std::uint8_t> bytes, size_t count);
  // Closes the connection from the server side.
  void Close(size_t index);
  // The client closed (the server read the end of the stream).
  bool WaitForPeerClose(size_t index, std::chrono::milliseconds timeout = 5s) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gh::test
