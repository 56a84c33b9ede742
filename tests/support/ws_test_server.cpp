#include "support/ws_test_server.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace gh::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// What the test thread sees of a connection; every field under the server's mutex.
struct ConnectionState {
  std::string target;
  std::vector<std::vector<std::uint8_t>> messages;
  bool ended = false;
  // Stays empty while the connection is open, and also when it ends without a WebSocket closing
  // handshake.
  std::optional<std::uint16_t> closeCode;
  size_t pings = 0;
};

// Hides the stream type, so that plain and TLS sessions fit in one list and are driven the same
// way.
class ServerConnection {
 public:
  virtual ~ServerConnection() = default;
  virtual void Send(std::vector<std::uint8_t> message, size_t count) = 0;
  virtual void Close(std::uint16_t code) = 0;
  virtual void Drop() = 0;
  std::shared_ptr<ConnectionState> state = std::make_shared<ConnectionState>();
};

struct WsTestServer::Impl {
  Options options;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::optional<ssl::context> tls;
  std::thread thread;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<std::shared_ptr<ServerConnection>> connections;  // handshake done; under mutex

  template <class Pred>
  bool WaitFor(std::chrono::milliseconds timeout, Pred pred) const {
    // The predicate is evaluated under the mutex, so it can read any ConnectionState but must not
    // lock again.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, pred);
  }
  // Waits a little for a connection the client may have opened before the accept ran.
  std::shared_ptr<ServerConnection> At(size_t index) const {
    std::unique_lock lock(mutex);
    // Throws out_of_range when no such connection finishes its handshake within five seconds.
    if (!changed.wait_for(lock, std::chrono::seconds(5),
                          [&] { return index < connections.size(); }))
      throw std::out_of_range("no connection " + std::to_string(index));
    return connections[index];
  }
  template <class F>
  void Update(const std::shared_ptr<ConnectionState>& state, F&& f) {
    {
      // The change is made under the lock and announced after its release, so a woken test does
      // not run straight into a held mutex.
      std::lock_guard lock(mutex);
      f(*state);
    }
    changed.notify_all();
  }
  void Accept();
};

namespace {

// Next is the layer below the WebSocket stream: a tcp_stream, or an ssl_stream around one.
// Handlers capture a shared pointer to the session, which keeps it alive between steps; if a
// handshake step fails, no new handler is queued and the session is freed.
template <class Next>
class Session final : public ServerConnection, public std::enable_shared_from_this<Session<Next>> {
 public:
  // The extra arguments build the lower layer: a socket alone, or a socket and the TLS context.
  template <class... Args>
  Session(WsTestServer::Impl& server, Args&&... args)
      : server_(server), ws_(std::forward<Args>(args)...) {}

  void Start() {
    auto self = this->shared_from_this();
    // The branch is chosen at compile time because a plain tcp_stream has no async_handshake to
    // call.
    if constexpr (std::is_same_v<Next, beast::tcp_stream>) {
      ReadRequest();
    } else {
      ws_.next_layer().async_handshake(ssl::stream_base::server, [self](error_code ec) {
        if (ec) return;
        self->ReadRequest();
      });
    }
  }

  void Send(std::vector<std::uint8_t> message, size_t count) override {
    asio::post(server_.io,
               [self = this->shared_from_this(), m = std::move(message), count]() mutable {
                 self->outgoing_.push_back({std::move(m), count});
                 // When a write is already running, its completion handler picks up the new entry,
                 // so no second chain is started.
                 if (!self->writing_) self->WriteNext();
               });
  }

  void Close(std::uint16_t code) override {
    asio::post(server_.io, [self = this->shared_from_this(), code] {
      self->ws_.async_close(websocket::close_reason(code), [self](error_code) {});
    });
  }

  void Drop() override {
    asio::post(server_.io, [self = this->shared_from_this()] {
      // Closes the TCP socket with no close frame, so the client sees an abrupt end. The pending
      // read fails, which marks the connection ended without a close code.
      error_code ignored;
      beast::get_lowest_layer(self->ws_).socket().close(ignored);
    });
  }

 private:
  void ReadRequest() {
    // The upgrade request is read separately and then handed to async_accept, which leaves its
    // target available for the state.
    http::async_read(
        ws_.next_layer(), buffer_, request_,
        [self = this->shared_from_this()](error_code ec, size_t) {
          if (ec) return;
          // Set before the accept, so Beast's suggested server timeouts cover the handshake as
          // well.
          self->ws_.set_option(
              websocket::stream_base::timeout::suggested(beast::role_type::server));
          // Beast's default is 16 MiB; a message above this limit makes the read fail and ends the
          // connection.
          self->ws_.read_message_max(64 * 1024 * 1024);
          self->ws_.async_accept(self->request_, [self](error_code ec) {
            if (ec) return;
            // Outgoing messages are sent as binary; the default is text, which must be valid
            // UTF-8.
            self->ws_.binary(true);
            // The callback is stored inside ws_, which the session owns. A shared pointer here
            // would form a cycle and the session would never be freed.
            std::weak_ptr<Session> weak = self;
            self->ws_.control_callback([weak](websocket::frame_type kind, beast::string_view) {
              auto s = weak.lock();
              // Beast replies to the ping by itself, so this only counts. Control frames are
              // handled during a read, which is why the read loop has to keep running.
              if (s && kind == websocket::frame_type::ping)
                s->server_.Update(s->state, [](ConnectionState& c) { ++c.pings; });
            });
            {
              // The target is set and the session listed under one lock, so a test that can see
              // the connection also sees its target.
              std::lock_guard lock(self->server_.mutex);
              self->state->target = std::string(self->request_.target());
              self->server_.connections.push_back(self);
            }
            self->server_.changed.notify_all();
            self->Read();
          });
        });
  }

  void Read() {
    ws_.async_read(message_, [self = this->shared_from_this()](error_code ec, size_t) {
      if (ec) {
        auto code = self->ws_.reason().code;
        // Any read error ends the connection for the tests, and the loop stops here. The close
        // reason is used only when the error says that a closing handshake took place.
        self->server_.Update(self->state, [&](ConnectionState& s) {
          s.ended = true;
          if (ec == websocket::error::closed) s.closeCode = static_cast<std::uint16_t>(code);
        });
        return;
      }
      auto data = self->message_.cdata();
      std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(data.data()),
                                      static_cast<const std::uint8_t*>(data.data()) + data.size());
      // async_read appends to the buffer, so without this the next message would start with the
      // old one.
      self->message_.consume(self->message_.size());
      if (self->server_.options.echo) {
        // The echo takes a copy, because the bytes are moved into the state below. This already
        // runs on the network thread, so no post is needed.
        self->outgoing_.push_back({bytes, 1});
        if (!self->writing_) self->WriteNext();
      }
      self->server_.Update(self->state,
                           [&](ConnectionState& s) { s.messages.push_back(std::move(bytes)); });
      self->Read();
    });
  }

  void WriteNext() {
    writing_ = true;
    // Beast allows one write at a time on a stream, so the next one starts from this handler. The
    // front entry stays in the queue, and its bytes alive, until the write is done.
    ws_.async_write(asio::buffer(outgoing_.front().bytes),
                    [self = this->shared_from_this()](error_code ec, size_t) {
                      // An entry with count 2 is sent, drops to 1, is sent again, drops to 0 and
                      // is removed.
                      if (--self->outgoing_.front().remaining == 0) self->outgoing_.pop_front();
                      if (ec) self->outgoing_.clear();
                      if (self->outgoing_.empty()) {
                        self->writing_ = false;
                        return;
                      }
                      self->WriteNext();
                    });
  }

  // Stays valid while handlers run, because the server's destructor joins the thread before Impl
  // goes away.
  WsTestServer::Impl& server_;
  websocket::stream<Next> ws_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  beast::flat_buffer message_;
  struct Pending {
    std::vector<std::uint8_t> bytes;
    size_t remaining;  // times still to send
  };
  std::deque<Pending> outgoing_;
  bool writing_ = false;
};

}  // namespace

void WsTestServer::Impl::Accept() {
  acceptor.async_accept([this](error_code ec, tcp::socket socket) {
    if (ec) return;
    // A failure here is ignored; it would only leave small writes subject to delay.
    socket.set_option(tcp::no_delay(true), ec);
    if (tls) {
      auto s = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
          *this, std::move(socket), *tls);
      s->Start();
    } else {
      auto s = std::make_shared<Session<beast::tcp_stream>>(*this, std::move(socket));
      s->Start();
    }
    // The next accept does not wait for this session's handshakes. Indexes therefore follow the
    // order in which handshakes finish, which can differ from the order in which clients
    // connected.
    Accept();
  });
}

WsTestServer::WsTestServer() : WsTestServer(Options{}) {}

WsTestServer::WsTestServer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // Supplying a certificate is what switches the server to TLS; the private key must then be given
  // with it.
  if (!impl_->options.certificatePem.empty()) {
    impl_->tls.emplace(ssl::context::tls_server);
    impl_->tls->use_certificate_chain(asio::buffer(impl_->options.certificatePem));
    impl_->tls->use_private_key(asio::buffer(impl_->options.privateKeyPem), ssl::context::pem);
  }
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // Queued before the thread starts, so that io.run() has work and does not return immediately.
  impl_->Accept();
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

WsTestServer::~WsTestServer() {
  // Ends run() even with reads pending, and after the join no handler can touch the list being
  // cleared.
  impl_->io.stop();
  impl_->thread.join();
  // Sessions held by queued handlers are released with the context.
  impl_->connections.clear();
}

std::uint16_t WsTestServer::Port() const {
  return impl_->acceptor.local_endpoint().port();
}

std::string WsTestServer::Url(const std::string& path, const std::string& host) const {
  return std::string(impl_->tls ? "wss://" : "ws://") + host + ":" + std::to_string(Port()) + path;
}

// Clients that failed the TLS or WebSocket handshake are not included.
size_t WsTestServer::Accepted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections.size();
}

bool WsTestServer::WaitForConnections(size_t count, std::chrono::milliseconds timeout) const {
  return impl_->WaitFor(timeout, [&] { return impl_->connections.size() >= count; });
}

std::string WsTestServer::Target(size_t index) const {
  auto c = impl_->At(index);
  std::lock_guard lock(impl_->mutex);
  return c->state->target;
}

std::vector<std::vector<std::uint8_t>> WsTestServer::Messages(size_t index) const {
  auto c = impl_->At(index);
  std::lock_guard lock(impl_->mutex);
  return c->state->messages;
}

bool WsTestServer::WaitForMessages(size_t index, size_t count,
                                   std::chrono::milliseconds timeout) const {
  // Gives false for a connection that never came, where At would throw. Each wait has the full
  // timeout, so the call can take nearly twice as long.
  if (!WaitForConnections(index + 1, timeout)) return false;
  auto c = impl_->At(index);
  return impl_->WaitFor(timeout, [&] { return c->state->messages.size() >= count; });
}

void WsTestServer::Send(size_t index, std::vector<std::uint8_t> message) {
  impl_->At(index)->Send(std::move(message), 1);
}

void WsTestServer::SendMany(size_t index, std::vector<std::uint8_t> message, size_t count) {
  // A zero count must not reach the queue: the decrement after the first write would wrap around.
  // It returns without checking the index.
  if (count > 0) impl_->At(index)->Send(std::move(message), count);
}

void WsTestServer::Close(size_t index, std::uint16_t code) {
  impl_->At(index)->Close(code);
}

void WsTestServer::Drop(size_t index) {
  impl_->At(index)->Drop();
}

bool WsTestServer::WaitForEnd(size_t index, std::chrono::milliseconds timeout) const {
  if (!WaitForConnections(index + 1, timeout)) return false;
  auto c = impl_->At(index);
  return impl_->WaitFor(timeout, [&] { return c->state->ended; });
}

// Best read after WaitForEnd, since an empty result can also mean that the connection is still
// open.
std::optional<std::uint16_t> WsTestServer::ClientCloseCode(size_t index) const {
  auto c = impl_->At(index);
  std::lock_guard lock(impl_->mutex);
  return c->state->closeCode;
}

size_t WsTestServer::Pings(size_t index) const {
  auto c = impl_->At(index);
  std::lock_guard lock(impl_->mutex);
  return c->state->pings;
}

}  // namespace gh::test
