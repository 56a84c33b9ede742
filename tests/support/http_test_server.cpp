#include "support/http_test_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <strings.h>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace gh::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

std::string HttpRecord::Path() const {
  // Without a question mark find gives npos, and substr then takes the whole target: "/a?b=1"
  // gives "/a", and "/a" stays "/a".
  return target.substr(0, target.find('?'));
}

std::string HttpRecord::Query() const {
  auto at = target.find('?');
  return at == std::string::npos ? std::string() : target.substr(at + 1);
}

bool HttpRecord::HasHeader(std::string_view name) const {
  // Equal lengths are required first, since strncasecmp bounded by the shorter name would also
  // accept a mere prefix.
  for (const auto& [n, v] : headers)
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return true;
  return false;
}

std::string HttpRecord::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return v;
  return {};
}

struct HttpTestServer::Impl : std::enable_shared_from_this<HttpTestServer::Impl> {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  Handler handler;
  std::vector<HttpRecord> records;
  std::size_t connections = 0;
  bool recording = true;
  // Empty for plain HTTP. It must be filled before Start, because Serve reads it without the lock.
  std::optional<ssl::context> tls;

  HttpReply Answer(const HttpRecord& record) {
    // The handler is copied under the lock and called outside it, so it may itself call
    // RequestCount or SetHandler without deadlocking. The record is stored before the handler
    // runs, so WaitForRequests can return before the reply is written.
    Handler h;
    {
      std::lock_guard lock(mutex);
      if (recording) records.push_back(record);
      h = handler;
    }
    changed.notify_all();
    return h ? h(record) : HttpReply{};
  }

  template <class Stream>
  asio::awaitable<void> Session(Stream& socket) {
    // Lives as long as the connection, because one read may already bring in bytes of the next
    // request.
    beast::flat_buffer buffer;
    try {
      for (;;) {
        // A parser takes a single message, so each request on a kept-alive connection needs a new
        // one.
        http::request_parser<http::string_body> parser;
        // Raises Beast's default of 1 MiB for request bodies to 64 MiB. A larger body makes the
        // read throw, which ends the connection.
        parser.body_limit(64u * 1024u * 1024u);
        co_await http::async_read(socket, buffer, parser, asio::use_awaitable);
        auto& request = parser.get();
        HttpRecord record;
        record.method = std::string(request.method_string());
        record.target = std::string(request.target());
        for (const auto& field : request)
          record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        record.body = request.body();
        HttpReply reply = Answer(record);
        // Waiting on a long timer keeps the socket open without an answer and leaves the thread
        // free for other connections. After the hour the session ends with no reply.
        if (reply.stall) {
          asio::steady_timer never(io, std::chrono::hours(1));
          co_await never.async_wait(asio::use_awaitable);
          co_return;
        }
        http::response<http::string_body> response{static_cast<http::status>(reply.status),
                                                   request.version()};
        response.set(http::field::content_type, reply.contentType);
        // Because set replaces a field of the same name, a reply header can override the content
        // type, and of two equal names the last one wins.
        for (const auto& [name, value] : reply.headers) response.set(name, value);
        response.keep_alive(request.keep_alive());
        response.body() = std::move(reply.body);
        if (reply.chunked) {
          response.chunked(true);
        } else {
          // Derives Content-Length from the body, so it has to come after the body is assigned.
          response.prepare_payload();
        }
        co_await http::async_write(socket, response, asio::use_awaitable);
        if (!request.keep_alive()) break;
      }
    } catch (const std::exception&) {
      // The peer went away or sent something unreadable: end this connection.
    }
  }

  asio::awaitable<void> Serve(tcp::socket socket) {
    if (tls) {
      ssl::stream<tcp::socket> stream(std::move(socket), *tls);
      bool shaken = true;
      try {
        co_await stream.async_handshake(ssl::stream_base::server, asio::use_awaitable);
      } catch (const std::exception&) {
        shaken = false;  // a client that refused the certificate
      }
      if (shaken) co_await Session(stream);
      // Only the TCP layer is shut down here; no TLS closing message is exchanged, so nothing
      // waits for the peer.
      beast::error_code ignored;
      stream.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    } else {
      co_await Session(socket);
      beast::error_code ignored;
      socket.shutdown(tcp::socket::shutdown_both, ignored);
    }
  }

  asio::awaitable<void> Accept() {
    for (;;) {
      tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
      {
        // Counted before any TLS handshake, so a client that refuses the certificate is still
        // included in ConnectionCount.
        std::lock_guard lock(mutex);
        ++connections;
      }
      socket.set_option(tcp::no_delay(true));
      // Serving in a coroutine of its own lets the loop accept the next client while this one is
      // busy or stalled.
      asio::co_spawn(io, Serve(std::move(socket)), asio::detached);
    }
  }
};

HttpTestServer::HttpTestServer(Handler handler) : impl_(std::make_shared<Impl>()) {
  impl_->handler = std::move(handler);
  Start();
}

HttpTestServer::HttpTestServer(Handler handler, std::string certificatePem,
                               std::string privateKeyPem)
    : impl_(std::make_shared<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->tls.emplace(ssl::context::tls_server);
  impl_->tls->use_certificate_chain(asio::buffer(certificatePem));
  impl_->tls->use_private_key(asio::buffer(privateKeyPem), ssl::context::pem);
  Start();
}

void HttpTestServer::Start() {
  // Port 0 lets the system pick a free port, which port() later reads back from the acceptor.
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // Queued before the thread starts, since io.run() returns at once when there is no work.
  asio::co_spawn(impl_->io, impl_->Accept(), asio::detached);
  impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

HttpTestServer::~HttpTestServer() {
  // Makes run() return even with stalled or idle sessions pending, so the join does not wait for
  // them.
  impl_->io.stop();
  impl_->thread.join();
}

std::uint16_t HttpTestServer::port() const {
  return impl_->acceptor.local_endpoint().port();
}

std::string HttpTestServer::Url(std::string_view path) const {
  return (impl_->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port()) +
         std::string(path);
}

void HttpTestServer::SetHandler(Handler handler) {
  // A request whose handler was already copied in Answer is still answered by the old one.
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

void HttpTestServer::SetRecording(bool on) {
  std::lock_guard lock(impl_->mutex);
  impl_->recording = on;
}

std::vector<HttpRecord> HttpTestServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->records;
}

HttpRecord HttpTestServer::LastRequest() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->records.empty() ? HttpRecord{} : impl_->records.back();
}

std::size_t HttpTestServer::RequestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->records.size();
}

std::size_t HttpTestServer::ConnectionCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

// The connection count is left as it is; only the request records start again from zero.
void HttpTestServer::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->records.clear();
}

bool HttpTestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // Counts the records held now, so requests made while recording is off, or removed by
  // ClearRequests, do not help to reach the count.
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->records.size() >= count; });
}

std::uint16_t UnusedLoopbackPort() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

}  // namespace gh::test
