#pragma once
// The network thread of the game-server connections: one Asio io_context run
// by one thread for every connection of its owner. Transports do all their
// socket work in handlers of this context; the frame thread only posts to it.
//
// Stop() lets outstanding closes finish for a short grace period, then stops
// the context and joins the thread. Start() may follow again.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "net/socket/socket_settings.h"

namespace boost::asio::ssl {
class context;
}

namespace Game {

class NetworkService {
 public:
  explicit NetworkService(SocketSettings settings = {});
  ~NetworkService();
  NetworkService(const NetworkService&) = delete;
  NetworkService& operator=(const NetworkService&) = delete;

  void Start();
  void Stop();
  bool Running() const { return running_; }
  bool InNetworkThread() const { return std::this_thread::get_id() == threadId_.load(); }

  boost::asio::io_context& Context() { return context_; }
  const SocketSettings& Settings() const { return settings_; }
  // The client TLS context (peer and host-name verification against the
  // system store plus the CA file of the settings). Network thread only;
  // throws when the CA file cannot be loaded.
  boost::asio::ssl::context& Tls();

 private:
  void Run();

  SocketSettings settings_;
  boost::asio::io_context context_{1};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::condition_variable finishedChanged_;
  bool finished_ = false;
};

}  // namespace Game
