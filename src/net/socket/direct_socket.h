#pragma once
// DirectSocket: an in-process transport. Connect opens at once on the
// caller's thread; the owner hands it received bytes with Feed, which calls
// the receive callback as a network receive loop would (a failure closes the
// connection), and sent frames are kept for the owner to read. It serves
// where the bytes come from the same process: replays, the receive-path
// tests, the fuzzer and the receive-path benchmark.
#include <exception>
#include <span>
#include <vector>

#include "net/socket/socket_protocol.h"

namespace Game {

class DirectSocket final : public ISocketProtocol {
 public:
  explicit DirectSocket(NetworkService&) {}
  ~DirectSocket() override { callbacks_ = {}; }

  static SocketType Type() {
    return {"DirectSocket", [](NetworkService& network) -> std::unique_ptr<ISocketProtocol> {
              return std::make_unique<DirectSocket>(network);
            }};
  }

  void SetCallbacks(SocketCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
  bool IsConnected() const override { return open_; }
  void Connect(const std::string&, int) override {
    open_ = true;
    if (callbacks_.OnConnect) callbacks_.OnConnect();
  }
  void Disconnect() override { Close(); }
  SendResult SendMessage(Bytes message) override {
    if (!open_) return SendResult::NotConnected;
    sent_.push_back(std::move(message));
    return SendResult::Queued;
  }

  // One received chunk; false when it ended the connection (a malformed
  // frame). The owner's wish to pause reading is kept in Paused(): the
  // caller decides whether to go on feeding.
  bool Feed(std::span<const std::uint8_t> chunk) {
    if (!open_) return false;
    try {
      if (callbacks_.OnReceiveMessage) paused_ = !callbacks_.OnReceiveMessage(chunk);
      return true;
    } catch (const std::exception&) {
      Close();
      return false;
    }
  }
  // The peer ends the connection.
  void Close() {
    if (!open_) return;
    open_ = false;
    if (callbacks_.OnDisconnect) callbacks_.OnDisconnect();
  }

  const std::vector<Bytes>& Sent() const { return sent_; }
  bool Paused() const { return paused_; }
  void ResumeReceive() override { paused_ = false; }

 private:
  SocketCallbacks callbacks_;
  std::vector<Bytes> sent_;
  bool open_ = false;
  bool paused_ = false;
};

}  // namespace Game
