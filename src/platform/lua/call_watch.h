#pragma once
// The host's calls into a Lua state, as a watchdog on another thread sees
// them. Every protected call the host makes (CallScope, State) enters the
// watch of its state when one is set; only the outermost call moves the
// phase, which is odd while such a call runs and different for each one, so
// a watchdog that samples it can tell one long call from many short ones
// without reading a clock on every call.
#include <atomic>
#include <cstdint>

namespace gh::lua {

class CallWatch {
 public:
  // Main thread only.
  void Enter() {
    if (depth_++ == 0) phase_.fetch_add(1, std::memory_order_acq_rel);
  }
  void Leave() {
    if (--depth_ == 0) phase_.fetch_add(1, std::memory_order_acq_rel);
  }

  // Any thread: odd while an outermost call runs.
  std::uint64_t Phase() const { return phase_.load(std::memory_order_acquire); }
  static bool InCall(std::uint64_t phase) { return (phase & 1) != 0; }

 private:
  int depth_ = 0;
  std::atomic<std::uint64_t> phase_{0};
};

// Enters a watch for the length of a scope; no watch, no cost but a test.
class WatchedCall {
 public:
  explicit WatchedCall(CallWatch* watch) : watch_(watch) {
    if (watch_) watch_->Enter();
  }
  ~WatchedCall() {
    if (watch_) watch_->Leave();
  }
  WatchedCall(const WatchedCall&) = delete;
  WatchedCall& operator=(const WatchedCall&) = delete;

 private:
  CallWatch* watch_;
};

}  // namespace gh::lua
