#pragma once
// The callbacks of one transport and the gate between them and their owner.
//
// The network thread delivers every callback through the link; the owner's
// thread cuts the link with Detach (or DisconnectAndDetach). Delivery and
// cutting take the same mutex, so once a cut has returned no callback is
// running or will run: the owner may then release what the callbacks touch.
// The mutex is taken once per chunk, never per frame, and is never held by
// the frame thread while it waits for anything else.
#include <atomic>
#include <mutex>
#include <span>

#include "net/socket/socket_protocol.h"

namespace Game {

class SocketLink {
 public:
  void SetCallbacks(SocketCallbacks callbacks);

  // The connection is open: marks it and calls OnConnect (unless cut).
  void Opened();
  // Hands one chunk on; an exception from the callback propagates (the
  // caller closes the connection). False when reading should pause (the
  // callback answered so) or stop (the link is cut).
  bool Deliver(std::span<const std::uint8_t> chunk);
  // Reports the end of the connection: OnDisconnect when it was open, or when
  // `force` (a failed attempt). At most one OnDisconnect per link.
  void Closed(bool force);
  // Closed(force), then cut, in one step: nothing can slip in between.
  void CloseAndDetach(bool force);

  bool IsOpen() const { return open_.load(std::memory_order_acquire); }
  bool IsDetached() const;

 private:
  void CloseLocked(bool force);

  mutable std::mutex mutex_;
  SocketCallbacks callbacks_;
  bool detached_ = false;
  bool reported_ = false;
  std::atomic<bool> open_{false};
};

}  // namespace Game
