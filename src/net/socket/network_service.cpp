/*
 * Runs the sockets' I/O context on a thread of its own and builds the TLS context for them. A work
 * guard keeps the thread alive while idle; Stop drops it and joins. The mutex and finished_ let
 * Stop wait with a time limit, which join cannot.
 */
#include "net/socket/network_service.h"

#include <chrono>
#include <exception>

#include <boost/asio/ssl/context.hpp>

#include "platform/log/logger.h"

namespace Game {
namespace {

// How long Stop() waits for closing handshakes before it cuts them off.
constexpr auto StopGrace = std::chrono::milliseconds(500);

const gh::Logger& NetworkLog() {
  static const gh::Logger logger("Socket");
  return logger;
}

}  // namespace

NetworkService::NetworkService(SocketSettings settings) : settings_(std::move(settings)) {}

NetworkService::~NetworkService() {
  Stop();
  // Handlers still queued (closes cut off by Stop) are destroyed with the
  // context, which releases the sessions they hold.
}

void NetworkService::Start() {
  if (thread_.joinable()) return;
  guard_.emplace(context_.get_executor());
  {
    std::lock_guard lock(mutex_);
    // Left true from an earlier run, this would make Stop skip its wait and the cut-off, and join
    // could block.
    finished_ = false;
  }
  running_ = true;
  thread_ = std::thread([this] { Run(); });
}

void NetworkService::Run() {
  threadId_ = std::this_thread::get_id();
  // An exception from a handler leaves run(), so it is called again; a normal return ends the
  // thread.
  for (;;) {
    try {
      context_.run();
      break;
    } catch (const std::exception& e) {
      NetworkLog().Error("Network thread handler failed: {0}", e.what());
    } catch (...) {
      NetworkLog().Error("Network thread handler failed");
    }
  }
  std::lock_guard lock(mutex_);
  finished_ = true;
  finishedChanged_.notify_all();
}

void NetworkService::Stop() {
  if (!thread_.joinable()) return;
  // Must come before the wait: with the guard held, run() would not finish by itself.
  guard_.reset();
  {
    std::unique_lock lock(mutex_);
    if (!finishedChanged_.wait_for(lock, StopGrace, [this] { return finished_; })) context_.stop();
  }
  thread_.join();
  threadId_ = std::thread::id();
  running_ = false;
  // A context that ran out or was stopped needs this before a later Start can run it.
  context_.restart();
}

boost::asio::ssl::context& NetworkService::Tls() {
  if (!tls_) {
    auto tls = std::make_unique<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
    tls->set_options(boost::asio::ssl::context::default_workarounds |
                     boost::asio::ssl::context::no_sslv2 | boost::asio::ssl::context::no_sslv3 |
                     boost::asio::ssl::context::no_tlsv1 | boost::asio::ssl::context::no_tlsv1_1);
    tls->set_default_verify_paths();
    if (!settings_.caFile.empty()) tls->load_verify_file(settings_.caFile);
    tls->set_verify_mode(boost::asio::ssl::verify_peer);
    // Stored only once fully set up, so if loading the CA file throws, the next call starts over.
    tls_ = std::move(tls);
  }
  return *tls_;
}

}  // namespace Game

namespace Game {

const SocketSettings& NetworkSettings(NetworkService& network) {
  return network.Settings();
}

}  // namespace Game
