#pragma once
// A multicast callback list: subscribe with +=, call every subscriber in
// order with Invoke, drop them all with Clear.
//
// Invoke runs over a snapshot, so a subscriber may clear the list (the pool
// clears a request from inside its completion), subscribe more (they run
// from the next Invoke on) or destroy nothing it still runs.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Game {

template <class... Args>
class HttpEvent {
 public:
  using Handler = std::function<void(Args...)>;

  HttpEvent& operator+=(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
    return *this;
  }
  void Clear() {
    handlers_.clear();
    ++generation_;
  }
  bool empty() const { return handlers_.empty(); }
  std::size_t size() const { return handlers_.size(); }

  void Invoke(Args... args) {
    if (handlers_.empty()) return;
    std::vector<Handler> running;
    running.swap(handlers_);
    const std::uint64_t generation = generation_;
    struct Restore {
      HttpEvent& event;
      std::vector<Handler>& running;
      std::uint64_t generation;
      ~Restore() {
        if (event.generation_ != generation) {
          // Cleared meanwhile: stay cleared, but keep the storage for reuse.
          running.clear();
          if (event.handlers_.empty()) event.handlers_.swap(running);
          return;
        }
        // Subscribers added during the call follow the original ones.
        for (auto& h : event.handlers_) running.push_back(std::move(h));
        event.handlers_.swap(running);
      }
    } restore{*this, running, generation};
    for (auto& handler : running) handler(args...);
  }

 private:
  std::vector<Handler> handlers_;
  std::uint64_t generation_ = 0;
};

}  // namespace Game
