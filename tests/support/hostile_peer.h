#pragma once
// A loopback server that misbehaves on purpose, for the hostile-peer tests.
// Every accepted connection runs the test's behaviour on a thread of its own
// with plain blocking sockets and bounded waits, so a behaviour can do what
// no well-made server library would: speak the WebSocket opening handshake
// by hand and then send masked frames, reserved bits or a 2^62 length, write
// garbage, dribble one byte at a time, flood, half-close, or fall silent.
//
// The destructor stops everything: it shuts every socket down (which ends
// any wait of a behaviour) and joins the threads.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gh::test {

using namespace std::chrono_literals;

class HostilePeer {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // One accepted connection, used by its behaviour's thread only.
  class Connection {
   public:
    Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

    // Reads an HTTP request head (through the blank line); "" when the
    // client closed first or the time ran out.
    std::string ReadRequestHead(std::chrono::milliseconds timeout = 5s);
    // Reads the WebSocket upgrade request and answers "101 Switching
    // Protocols" with the matching accept key; false when there was none.
    bool AcceptWebSocket(std::chrono::milliseconds timeout = 5s);

    // Writes everything; false once the client is gone.
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view text);
    // One byte at a time, `gap` apart.
    bool WriteSlowly(std::span<const std::uint8_t> bytes, std::chrono::milliseconds gap);
    // The same bytes over and over, until the client is gone, the server
    // stops or `limit` has passed; the bytes written.
    std::uint64_t Flood(std::span<const std::uint8_t> bytes, std::chrono::milliseconds limit);
    // Ends the sending direction (the client reads the end of the stream).
    void ShutdownWrite();

    // Whatever arrives within `timeout`.
    Bytes ReadSome(std::chrono::milliseconds timeout);
    // Reads and drops everything until the client closes; true when it did
    // within `timeout`.
    bool DrainUntilClosed(std::chrono::milliseconds timeout);
    // Reads nothing and answers nothing until the client closes its side or
    // the server stops; true when the client closed within `timeout`.
    bool Stall(std::chrono::milliseconds timeout);

    // Everything read so far on this connection.
    const Bytes& Received() const { return received_; }
    bool Stopping() const { return stopping_.load(); }

   private:
    int fd_;
    const std::atomic<bool>& stopping_;
    Bytes received_;
    std::string pending_;  // read past a request head
  };

  using Behaviour = std::function<void(Connection&)>;

  explicit HostilePeer(Behaviour behaviour);
  ~HostilePeer();
  HostilePeer(const HostilePeer&) = delete;
  HostilePeer& operator=(const HostilePeer&) = delete;

  std::uint16_t Port() const;
  // "ws://127.0.0.1:PORT/path", "wss://..." or "http://127.0.0.1:PORT/path".
  std::string Url(std::string_view scheme, std::string_view path = "/") const;
  std::size_t Accepted() const;
  // Behaviours that have returned.
  std::size_t Finished() const;
  bool WaitForFinished(std::size_t count, std::chrono::milliseconds timeout = 10s) const;

  // A WebSocket frame as a server would send it (unmasked unless asked),
  // with any opcode, flags and payload.
  struct FrameOptions {
    bool fin = true;
    bool masked = false;
    std::uint8_t rsv = 0;  // the three reserved bits, 0..7
  };
  static Bytes WsFrame(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                       FrameOptions options);
  static Bytes WsFrame(std::uint8_t opcode, std::span<const std::uint8_t> payload) {
    return WsFrame(opcode, payload, FrameOptions{});
  }
  // A frame head announcing `length` payload bytes (none follow).
  static Bytes WsHead(std::uint8_t opcode, std::uint64_t length);
  // A game frame: 16-bit length, 16-bit id, body.
  static Bytes GameFrame(std::int16_t head, std::span<const std::uint8_t> body);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gh::test
