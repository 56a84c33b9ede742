#pragma once
// A real HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for the tests of
// the web facility and the HTTP client. It records every request as it
// arrived on the wire (method, target, header fields in order, body) and
// answers through a handler; it keeps connections alive, counts accepted
// connections, can stall (read a request and never answer), and can speak
// TLS with a given certificate.
//
// One I/O thread; the handler runs on it. Stops with the object.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gh::test {

struct HttpRecord {
  std::string method;
  std::string target;  // as sent: path and query string
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::string Path() const;   // target up to the first "?"
  std::string Query() const;  // after the first "?", "" when none
  bool HasHeader(std::string_view name) const;
  std::string Header(
      std::string_view name) const;  // first field of that name (any case), "" when none
};

struct HttpReply {
  HttpReply() = default;
  HttpReply(int status, std::string body, std::string contentType = "application/json",
            std::vector<std::pair<std::string, std::string>> headers = {})
      : status(status),
        body(std::move(body)),
        contentType(std::move(contentType)),
        headers(std::move(headers)) {}
  static HttpReply Stall() {
    HttpReply reply;
    reply.stall = true;
    return reply;
  }

  int status = 200;
  std::string body = "{}";
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  bool chunked = false;  // no Content-Length: the body goes in chunks
  bool stall = false;    // never answer this request
};

class HttpTestServer {
 public:
  using Handler = std::function<HttpReply(const HttpRecord&)>;

  // Without a handler every request gets 200 with "{}".
  explicit HttpTestServer(Handler handler = {});
  // The same over TLS (https://) with this certificate and private key (PEM).
  HttpTestServer(Handler handler, std::string certificatePem, std::string privateKeyPem);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>" (or "https://...") followed by `path`.
  std::string Url(std::string_view path = "") const;

  void SetHandler(Handler handler);
  // Off: requests are answered but not kept (benchmarks).
  void SetRecording(bool on);
  std::vector<HttpRecord> Requests() const;
  HttpRecord LastRequest() const;  // empty record when none
  std::size_t RequestCount() const;
  std::size_t ConnectionCount() const;
  void ClearRequests();
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

  struct Impl;

 private:
  void Start();
  std::shared_ptr<Impl> impl_;
};

// A loopback port on which nobody listens (bound once, then released).
std::uint16_t UnusedLoopbackPort();

}  // namespace gh::test
