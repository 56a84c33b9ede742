#pragma once
// TeardownWatch<Next>: the layer beneath a WebSocket stream that tells when
// the stream starts its teardown, the wait for the peer to close the TCP
// connection after the closing handshake.
//
// The WebSocket stream tears down by itself after a close frame from the
// server and after a protocol violation (it sends Close(1002) first); no
// time-out of its own bounds that wait, so a silent peer would hold the
// connection for ever. The session arms its close deadline from here.
// Everything else passes straight through to `Next`.
#include <functional>
#include <utility>

#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>

namespace Game {

template <class Next>
class TeardownWatch {
 public:
  using next_layer_type = Next;
  using executor_type = typename Next::executor_type;

  template <class... Args>
  explicit TeardownWatch(Args&&... args) : next_(std::forward<Args>(args)...) {}

  Next& next_layer() { return next_; }
  const Next& next_layer() const { return next_; }
  executor_type get_executor() noexcept { return next_.get_executor(); }

  template <class Buffers, class Handler>
  decltype(auto) async_read_some(const Buffers& buffers, Handler&& handler) {
    return next_.async_read_some(buffers, std::forward<Handler>(handler));
  }
  template <class Buffers, class Handler>
  decltype(auto) async_write_some(const Buffers& buffers, Handler&& handler) {
    return next_.async_write_some(buffers, std::forward<Handler>(handler));
  }

  // Called on the stream's executor when a teardown starts.
  void OnTeardown(std::function<void()> callback) { onTeardown_ = std::move(callback); }
  void NotifyTeardown() {
    if (onTeardown_) onTeardown_();
  }

 private:
  Next next_;
  std::function<void()> onTeardown_;
};

// Found by argument-dependent lookup from inside the WebSocket stream.
template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, TeardownWatch<Next>& stream, Handler&& handler) {
  stream.NotifyTeardown();
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

template <class Next>
void teardown(boost::beast::role_type role, TeardownWatch<Next>& stream,
              boost::system::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

}  // namespace Game
