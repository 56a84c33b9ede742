/*
 * Gates one transport's callbacks behind a mutex, so delivery, closing and cutting never overlap.
 * Callbacks run with that mutex held and must not call back into the link's locking methods.
 */
#include "net/socket/socket_link.h"

namespace Game {

void SocketLink::SetCallbacks(SocketCallbacks callbacks) {
  std::lock_guard lock(mutex_);
  callbacks_ = std::move(callbacks);
}

void SocketLink::Opened() {
  std::lock_guard lock(mutex_);
  if (detached_ || reported_) return;
  open_.store(true, std::memory_order_release);
  if (callbacks_.OnConnect) callbacks_.OnConnect();
}

bool SocketLink::Deliver(std::span<const std::uint8_t> chunk) {
  std::lock_guard lock(mutex_);
  if (detached_ || !open_.load(std::memory_order_relaxed)) return false;
  return !callbacks_.OnReceiveMessage || callbacks_.OnReceiveMessage(chunk);
}

// Needs mutex_ held. A failed attempt never set open_, so only force gets it reported; reported_
// then silences later closes and a late Opened.
void SocketLink::CloseLocked(bool force) {
  bool wasOpen = open_.exchange(false, std::memory_order_acq_rel);
  if (detached_ || reported_ || !(wasOpen || force)) return;
  reported_ = true;
  if (callbacks_.OnDisconnect) callbacks_.OnDisconnect();
}

void SocketLink::Closed(bool force) {
  std::lock_guard lock(mutex_);
  CloseLocked(force);
}

void SocketLink::CloseAndDetach(bool force) {
  std::lock_guard lock(mutex_);
  CloseLocked(force);
  detached_ = true;
  // Also releases whatever the callbacks captured.
  callbacks_ = {};
}

bool SocketLink::IsDetached() const {
  std::lock_guard lock(mutex_);
  return detached_;
}

}  // namespace Game
