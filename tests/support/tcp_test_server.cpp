/*
 * Accepts TCP connections and keeps each one, with the bytes it received, for the test thread to
 * look up by index. One thread runs the io_context, where chains of callbacks accept, read and
 * write. Sends and closes are posted to that thread, so the outgoing queues are used there alone.
 * The connection list, received bytes and closed flags are shared under one mutex, and a condition
 * variable wakes the waiting calls.
 */
#include "support/tcp_test_server.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <boost/asio.hpp>

namespace gh::test {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Owned by the server's list and by the handlers in flight. Entries stay in the list until the
// server is destroyed, so an index remains valid after its connection has closed.
struct Connection : std::enable_shared_from_this<Connection> {
  explicit Connection(tcp::socket s) : socket(std::move(s)) {}
  tcp::socket socket;
  std::array<std::uint8_t, 65536> buffer{};
  struct Pending {
    std::vector<std::uint8_t> bytes;
    size_t remaining;  // writes still to make
  };
  std::deque<Pending> outgoing;        // network thread only
  std::vector<std::uint8_t> received;  // under the server's mutex
  // Set before the connection enters the list and not changed afterwards, which is why PeerAddress
  // reads it without the mutex.
  std::string peer;
  bool peerClosed = false;  // under the server's mutex
};

}  // namespace

struct TcpTestServer::Impl {
  Options options;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<std::shared_ptr<Connection>> connections;  // under mutex

  template <class Pred>
  bool WaitFor(std::chrono::milliseconds timeout, Pred pred) const {
    // The predicate runs with the mutex held, so it may read shared fields but must not lock
    // again. It is tested before waiting, so a condition that already holds returns at once.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, pred);
  }

  // Waits a little for a connection the client may have opened before the accept ran.
  std::shared_ptr<Connection> At(size_t index) const {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(5),
                          [&] { return index < connections.size(); }))
      throw std::out_of_range("no connection " + std::to_string(index));
    return connections[index];
  }

  void Accept() {
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
      // An accept error ends the chain: no further accept is queued.
      if (ec) return;
      auto c = std::make_shared<Connection>(std::move(socket));
      error_code ignored;
      c->socket.set_option(tcp::no_delay(true), ignored);
      // The error_code form keeps a client that has already gone from throwing on the network
      // thread.
      c->peer = c->socket.remote_endpoint(ignored).address().to_string();
      {
        std::lock_guard lock(mutex);
        connections.push_back(c);
      }
      changed.notify_all();
      Read(c);
      // The next accept is queued only after this connection was listed, so indexes follow the
      // accept order.
      Accept();
    });
  }

  void Read(const std::shared_ptr<Connection>& c) {
    c->socket.async_read_some(asio::buffer(c->buffer), [this, c](error_code ec, size_t n) {
      // Any read error counts as closed, not just the end of the stream; that includes the abort
      // caused by this server's own Close.
      if (ec) {
        {
          std::lock_guard lock(mutex);
          c->peerClosed = true;
        }
        changed.notify_all();
        return;
      }
      {
        std::lock_guard lock(mutex);
        // The bytes are copied out before the next Read, which reuses the same buffer.
        c->received.insert(c->received.end(), c->buffer.begin(),
                           c->buffer.begin() + static_cast<long>(n));
      }
      changed.notify_all();
      if (options.echo)
        Write(c, std::vector<std::uint8_t>(c->buffer.begin(),
                                           c->buffer.begin() + static_cast<long>(n)));
      Read(c);
    });
  }

  void Write(const std::shared_ptr<Connection>& c, std::vector<std::uint8_t> bytes,
             size_t count = 1) {
    // A count of zero would make the decrement in WriteNext wrap around instead of reaching zero.
    if (count == 0) return;
    c->outgoing.push_back({std::move(bytes), count});
    // A size of 1 means the queue was empty and no write is running, so the chain is started. With
    // 2 or more, the handler of the running write gets to the new entry in its turn.
    if (c->outgoing.size() == 1) WriteNext(c);
  }

  void WriteNext(const std::shared_ptr<Connection>& c) {
    // The front entry owns the bytes during the write; push_back on a deque does not move existing
    // elements, so the buffer stays valid.
    asio::async_write(c->socket, asio::buffer(c->outgoing.front().bytes),
                      [this, c](error_code ec, size_t) {
                        // An entry with count 3 goes 3, 2, 1, 0 and is written three times from
                        // the same bytes before it is removed.
                        if (--c->outgoing.front().remaining == 0) c->outgoing.pop_front();
                        if (ec) {
                          // After a failure everything still queued is dropped, and the empty
                          // queue ends the chain.
                          c->outgoing.clear();
                          return;
                        }
                        if (!c->outgoing.empty()) WriteNext(c);
                      });
  }
};

TcpTestServer::TcpTestServer() : TcpTestServer(Options{}) {}

TcpTestServer::TcpTestServer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  tcp::endpoint endpoint(asio::ip::make_address(impl_->options.address), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // Gives io.run() work before the thread starts; otherwise it would return at once.
  impl_->Accept();
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

TcpTestServer::~TcpTestServer() {
  // Once the thread is joined nothing else touches the list, so it is cleared without the mutex.
  impl_->io.stop();
  impl_->thread.join();
  // Sockets close with their connections; queued handlers are released with the context.
  impl_->connections.clear();
}

std::uint16_t TcpTestServer::Port() const {
  return impl_->acceptor.local_endpoint().port();
}

size_t TcpTestServer::Accepted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections.size();
}

bool TcpTestServer::WaitForConnections(size_t count, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [&] { return impl_->connections.size() >= count; });
}

std::vector<std::uint8_t> TcpTestServer::Received(size_t index) const {
  auto c = impl_->At(index);
  // At has released the mutex by the time it returns, so this takes it afresh; it is not
  // recursive.
  std::lock_guard lock(impl_->mutex);
  return c->received;
}

bool TcpTestServer::WaitForBytes(size_t index, size_t count,
                                 std::chrono::milliseconds timeout) const {
  // Waiting here first turns a missing connection into false rather than the exception from At.
  // The timeout applies to each wait separately, so 5 s can add up to nearly 10 s.
  if (!WaitForConnections(index + 1, timeout)) return false;
  auto c = impl_->At(index);
  return impl_->WaitFor(timeout, [&] { return c->received.size() >= count; });
}

std::string TcpTestServer::PeerAddress(size_t index) const {
  return impl_->At(index)->peer;
}

void TcpTestServer::Send(size_t index, std::vector<std::uint8_t> bytes) {
  auto c = impl_->At(index);
  // Returns before anything is written. Posted calls run in order, so sends from one thread keep
  // their sequence.
  asio::post(impl_->io,
             [this, c, b = std::move(bytes)]() mutable { impl_->Write(c, std::move(b)); });
}

void TcpTestServer::SendMany(size_t index, std::vector<std::uint8_t> bytes, size_t count) {
  auto c = impl_->At(index);
  asio::post(impl_->io, [this, c, b = std::move(bytes), count]() mutable {
    impl_->Write(c, std::move(b), count);
  });
}

void TcpTestServer::Close(size_t index) {
  auto c = impl_->At(index);
  asio::post(impl_->io, [c] {
    error_code ignored;
    c->socket.shutdown(tcp::socket::shutdown_both, ignored);
    c->socket.close(ignored);
  });
}

bool TcpTestServer::WaitForPeerClose(size_t index, std::chrono::milliseconds timeout) const {
  if (!WaitForConnections(index + 1, timeout)) return false;
  auto c = impl_->At(index);
  return impl_->WaitFor(timeout, [&] { return c->peerClosed; });
}

}  // namespace gh::test
