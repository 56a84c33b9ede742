/*
 * Serves HTTP, WebSocket and raw TCP from one io_context run by one thread. HTTP requests go
 * through DevBackend; the two socket servers collect bytes and echo whole frames. Each connection
 * is a chain of read, write, read, and its objects are held by shared pointers in the pending
 * handler, so a chain that starts no further operation frees its connection. Start must come
 * before the ports or URLs are asked for, and Stop joins the thread before the state it uses goes
 * away.
 */
#include "devserver/dev_server.h"

#include <exception>

#include <atomic>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "devserver/dev_backend.h"
#include "devserver/dev_http.h"
#include "platform/log/logger.h"

namespace gh::dev {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

const Logger& DevServerLog() {
  static const Logger logger("DevServer");
  return logger;
}

// Names and values come from the request, so they may not be UTF-8: those
// bytes become U+FFFD instead of failing the answer.
std::string Dump(const nlohmann::json& body) {
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Cuts whole frames out of `buffer` and appends an identical reply for each.
void EchoFrames(std::string& buffer, std::string& replies) {
  // The length is big-endian and counts the id and body but not its own two bytes: 00 05 00 01
  // plus three body bytes has length 5 and takes 7 bytes. Four bytes, a length and an id, are the
  // smallest frame.
  size_t at = 0;
  while (buffer.size() - at >= 4) {
    size_t length =
        static_cast<unsigned char>(buffer[at]) * 256u + static_cast<unsigned char>(buffer[at + 1]);
    // A length below 2 cannot hold the id, so the next frame's start is unknown. Replies already
    // gathered from earlier frames stay in `replies`.
    if (length < 2) {  // malformed: drop everything
      buffer.clear();
      return;
    }
    // An incomplete frame stays in the buffer until later bytes complete it.
    if (buffer.size() - at < 2 + length) break;
    replies.append(buffer, at, 2 + length);
    at += 2 + length;
  }
  buffer.erase(0, at);
}

}  // namespace

HttpResponse HandleHttpRequest(DevBackend& backend, const HttpRequest& request) {
  try {
    DevReply reply = backend.Answer(request.method_string(), request.target(), request.body());
    HttpResponse response{static_cast<http::status>(reply.status), request.version()};
    response.set(http::field::content_type, reply.contentType);
    response.keep_alive(request.keep_alive());
    response.body() = std::move(reply.body);
    // Must follow the body, since it sets Content-Length from it.
    response.prepare_payload();
    return response;
  } catch (const std::exception& e) {
    DevServerLog().Error("dev server request {0} failed: {1}",
                         std::string(request.target().substr(0, 200)), e.what());
    HttpResponse response = RefusedRequest(http::status::internal_server_error, e.what());
    // RefusedRequest asks for the connection to close, but this request was read whole, so the
    // client's own choice is restored.
    response.keep_alive(request.keep_alive());
    return response;
  }
}

HttpResponse HandleHttpRequest(const HttpRequest& request, const std::string& language) {
  // A new back end for each call, so no set answers or recorded requests carry over.
  DevBackend backend(language, "");
  return HandleHttpRequest(backend, request);
}

HttpResponse RefusedRequest(http::status status, const std::string& reason) {
  // 11 is Beast's notation for HTTP/1.1; the request's own version may not have been readable.
  HttpResponse response{status, 11};
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.keep_alive(false);
  response.body() = Dump({{"code", static_cast<int>(status)}, {"error", reason}});
  response.prepare_payload();
  return response;
}

class DevServer::Impl {
 public:
  // Members initialise in declaration order, so options_ must stay declared before address_ and
  // backend_, which read it. Throws when the address is not a literal IP ("localhost" is not
  // accepted) or when the back end rejects the update folder.
  explicit Impl(DevServerOptions options)
      : options_(std::move(options)),
        address_(asio::ip::make_address(options_.address)),
        backend_(options_.language, options_.updateDirectory),
        http_(io_),
        ws_(io_),
        tcp_(io_) {
    if (!address_.is_loopback())
      DevServerLog().Warning("dev server listens on {0}, which is not loopback", options_.address);
  }

  // The accepts are queued before the thread starts, because run() returns at once when it has no
  // work. The base URL needs the open acceptor, as port 0 is replaced by a real one only at bind,
  // and it is set before any request can be answered.
  void Start() {
    Open(http_, options_.httpPort);
    Open(ws_, options_.wsPort);
    Open(tcp_, options_.tcpPort);
    AcceptHttp();
    AcceptWs();
    AcceptTcp();
    backend_.SetBaseUrl("http://" + options_.address + ":" + std::to_string(HttpPort()));
    thread_ = std::thread([this] { Run(); });
    DevServerLog().Info("dev server: http {0}, ws {1}, tcp {2}", HttpPort(), WsPort(), TcpPort());
  }

  // The joinable test makes a second Stop, or one without Start, do nothing. After the join no
  // handler is running on the server thread.
  void Stop() {
    if (!thread_.joinable()) return;
    io_.stop();
    thread_.join();
  }

  // local_endpoint() throws while the acceptor is not open, so the ports can be read only after
  // Start has opened them.
  std::uint16_t HttpPort() const { return http_.local_endpoint().port(); }
  std::uint16_t WsPort() const { return ws_.local_endpoint().port(); }
  std::uint16_t TcpPort() const { return tcp_.local_endpoint().port(); }

  DevServerOptions options_;
  asio::ip::address address_;
  DevBackend backend_;
  // Atomic because the server thread counts while other threads may read.
  std::atomic<std::uint64_t> requests_{0};

 private:
  // A handler that throws is logged and the others go on: the server may run
  // inside the runner's process, which must not end with it.
  void Run() {
    for (;;) {
      try {
        // Returns normally once the context is stopped. After a handler's exception run() may
        // simply be called again, and the remaining work continues.
        io_.run();
        return;
      } catch (const std::exception& e) {
        DevServerLog().Error("dev server handler failed: {0}", e.what());
      } catch (...) {
        DevServerLog().Error("dev server handler failed");
      }
    }
  }

  void Open(tcp::acceptor& acceptor, std::uint16_t port) {
    tcp::endpoint endpoint(address_, port);
    acceptor.open(endpoint.protocol());
    // Set before bind, where it takes effect, so that a fixed port can be bound again soon after
    // an earlier run.
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
  }

  void AcceptHttp() {
    http_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
      ReadHttp(stream, std::make_shared<beast::flat_buffer>());
      AcceptHttp();
    });
  }

  // Each round gets a fresh request but the same buffer, which may already hold the first bytes of
  // the client's next request.
  void ReadHttp(std::shared_ptr<beast::tcp_stream> stream,
                std::shared_ptr<beast::flat_buffer> buffer) {
    auto request = std::make_shared<http::request<http::string_body>>();
    http::async_read(
        *stream, *buffer, *request, [this, stream, buffer, request](beast::error_code ec, size_t) {
          // The client has gone or the operation was cancelled: there is nobody to answer, and
          // nothing is counted. Other read errors get a refusal, 413 for an exceeded limit and 400
          // otherwise.
          if (ec == http::error::end_of_stream || ec == asio::error::eof ||
              ec == asio::error::connection_reset || ec == asio::error::operation_aborted)
            return;
          ++requests_;
          // Held by a shared pointer because async_write uses the response until its handler runs.
          auto response = std::make_shared<HttpResponse>(
              ec ? RefusedRequest(ec == http::error::body_limit || ec == http::error::header_limit
                                      ? http::status::payload_too_large
                                      : http::status::bad_request,
                                  ec.message())
                 : HandleHttpRequest(backend_, *request));
          http::async_write(*stream, *response,
                            [this, stream, buffer, response](beast::error_code ec, size_t) {
                              if (ec || !response->keep_alive()) {
                                beast::error_code ignored;
                                // Closes only the sending side; the socket itself closes when the
                                // last handler holding the stream is released.
                                stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
                                return;
                              }
                              ReadHttp(stream, buffer);
                            });
        });
  }

  struct WsSession {
    explicit WsSession(tcp::socket socket) : ws(std::move(socket)) {}
    websocket::stream<tcp::socket> ws;
    beast::flat_buffer in;
    // `pending` holds received bytes that do not yet form a whole frame; `out` must stay unchanged
    // until the write that uses it completes.
    std::string pending;
    std::string out;
  };

  void AcceptWs() {
    ws_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      auto session = std::make_shared<WsSession>(std::move(socket));
      session->ws.binary(true);
      session->ws.async_accept([this, session](beast::error_code ec) {
        if (!ec) ReadWs(session);
      });
      // The next accept does not wait for this client's handshake, so a slow one does not hold up
      // others.
      AcceptWs();
    });
  }

  void ReadWs(std::shared_ptr<WsSession> s) {
    s->ws.async_read(s->in, [this, s](beast::error_code ec, size_t) {
      if (ec) return;
      ++requests_;
      // Frames need not match WebSocket messages: one may span several messages, and one message
      // may carry several frames, whose replies then go out together.
      s->pending += beast::buffers_to_string(s->in.data());
      s->in.consume(s->in.size());
      s->out.clear();
      EchoFrames(s->pending, s->out);
      // No whole frame yet, so read on instead of sending an empty message.
      if (s->out.empty()) return ReadWs(s);
      s->ws.async_write(asio::buffer(s->out), [this, s](beast::error_code ec, size_t) {
        if (!ec) ReadWs(s);
      });
    });
  }

  struct TcpSession {
    explicit TcpSession(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::array<char, 8192> chunk{};
    std::string pending;
    std::string out;
  };

  void AcceptTcp() {
    tcp_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      ReadTcp(std::make_shared<TcpSession>(std::move(socket)));
      AcceptTcp();
    });
  }

  void ReadTcp(std::shared_ptr<TcpSession> s) {
    s->socket.async_read_some(asio::buffer(s->chunk), [this, s](beast::error_code ec, size_t n) {
      if (ec) return;
      // Counts reads, not frames: two frames arriving in one read add 1.
      ++requests_;
      s->pending.append(s->chunk.data(), n);
      s->out.clear();
      EchoFrames(s->pending, s->out);
      if (s->out.empty()) return ReadTcp(s);
      // Sends all of `out` before the next read, so `out` is not cleared while still in use.
      asio::async_write(s->socket, asio::buffer(s->out), [this, s](beast::error_code ec, size_t) {
        if (!ec) ReadTcp(s);
      });
    });
  }

  // Declared before the acceptors, which are built on it and must be destroyed first.
  asio::io_context io_;
  tcp::acceptor http_, ws_, tcp_;
  std::thread thread_;
};

DevServer::DevServer(DevServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}
// Destroying a std::thread that is still joinable ends the process, so the thread is joined here
// first.
DevServer::~DevServer() {
  Stop();
}
void DevServer::Start() {
  impl_->Start();
}
void DevServer::Stop() {
  impl_->Stop();
}
std::uint16_t DevServer::httpPort() const {
  return impl_->HttpPort();
}
std::uint16_t DevServer::wsPort() const {
  return impl_->WsPort();
}
std::uint16_t DevServer::tcpPort() const {
  return impl_->TcpPort();
}
std::string DevServer::httpUrl() const {
  return "http://" + impl_->options_.address + ":" + std::to_string(httpPort());
}
std::string DevServer::wsUrl() const {
  return "ws://" + impl_->options_.address + ":" + std::to_string(wsPort()) + "/";
}
const std::string& DevServer::address() const {
  return impl_->options_.address;
}
std::uint64_t DevServer::requests() const {
  return impl_->requests_;
}
// May be called while the server runs, since the back end locks its table; a later call for the
// same path replaces the earlier answer.
void DevServer::SetAnswer(const std::string& path, int status, std::string body) {
  impl_->backend_.SetAnswer(path, status, std::move(body));
}
std::vector<DevRequest> DevServer::Received(const std::string& path) const {
  return impl_->backend_.Received(path);
}

}  // namespace gh::dev
