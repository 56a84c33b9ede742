/*
 * Turns a transport's callbacks into one list of events in order of arrival, which tests poll and
 * then inspect. Callbacks can run on the network thread or on the caller's, so a mutex guards the
 * list and readers get copies. The callbacks hold a pointer to the recorder, which must therefore
 * outlive the transport using them.
 */
#pragma once
// Records what a transport reports through its callbacks, with the thread
// each callback ran on, for the transport tests.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/socket/socket_protocol.h"
#include "socket_test_util.h"

namespace Game::test {

class TransportRecorder {
 public:
  struct Event {
    std::string kind;  // "connect", "chunk", "disconnect"
    Bytes bytes;
    std::thread::id thread;
  };

  SocketCallbacks Callbacks() {
    SocketCallbacks callbacks;
    callbacks.OnConnect = [this] { Add({"connect", {}, std::this_thread::get_id()}); };
    callbacks.OnDisconnect = [this] { Add({"disconnect", {}, std::this_thread::get_id()}); };
    callbacks.OnReceiveMessage = [this](std::span<const std::uint8_t> chunk) {
      Add({"chunk", Bytes(chunk.begin(), chunk.end()), std::this_thread::get_id()});
      // True lets the transport go on reading, false pauses it after this chunk.
      return !pauseAfterChunk_.load();
    };
    return callbacks;
  }

  std::vector<Event> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  size_t Count(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& e : events_) n += e.kind == kind ? 1 : 0;
    return n;
  }
  Bytes Received() const {
    std::lock_guard lock(mutex_);
    Bytes out;
    for (const auto& e : events_)
      if (e.kind == "chunk") out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    return out;
  }
  // Each chunk then asks the transport to stop reading until ResumeReceive.
  void PauseAfterEachChunk(bool on) { pauseAfterChunk_ = on; }

  // Clears the events but keeps the pause setting.
  void Reset() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  bool WaitFor(const std::string& kind, size_t count = 1,
               std::chrono::milliseconds timeout = 5s) const {
    // Count takes the mutex anew for each poll, so callbacks can add events in between. Holding it
    // here would deadlock.
    return WaitUntil([&] { return Count(kind) >= count; }, timeout);
  }
  bool WaitForBytes(size_t count, std::chrono::milliseconds timeout = 5s) const {
    return WaitUntil([&] { return Received().size() >= count; }, timeout);
  }

 private:
  void Add(Event e) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
  }
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  std::atomic<bool> pauseAfterChunk_{false};
};

}  // namespace Game::test
