#pragma once
// One web request of the engine: described by its owner (method, URL,
// headers, body, time-out), started by `WebRequests`, and completed on the
// frame thread when the facility is polled.
//
// Outcome flags, as the HTTP layer reads them:
//   isDone()          the transfer ended: an answer arrived or it failed on
//                     its own account. A request cut off by its time-out is
//                     *not* done.
//   isNetworkError()  it failed below HTTP (refused, reset, DNS, TLS, bad
//                     URL, answer over the size limit).
//   isHttpError()     an answer arrived with a status of 400 or above.
// `finished()` says that the operation is over, whatever the outcome: it is
// what a start routine waits on.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/routine.h"

struct curl_slist;

namespace gh {

class WebRequests;

class WebRequest {
 public:
  enum class Method { Get, Post };
  using Bytes = std::vector<std::uint8_t>;

  WebRequest() = default;
  WebRequest(Method method, std::string url) : method_(method), url_(std::move(url)) {}
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // --- Set up before the request starts. ---
  void SetMethod(Method method) { method_ = method; }
  void SetUrl(std::string url) { url_ = std::move(url); }
  // Headers go out in the order they are set; an empty value is sent as such.
  // A name that is not an HTTP token, or a value with control characters,
  // throws std::invalid_argument (see http_header.h) and is not kept.
  void SetRequestHeader(std::string_view name, std::string_view value);
  // The raw upload body (POST); none when empty.
  void SetBody(Bytes body) { body_ = std::move(body); }
  // Seconds for the whole transfer, rounded up to whole milliseconds; 0 or
  // less (or not a number) means no limit of its own.
  void SetTimeout(double seconds) { timeout_ = seconds; }

  Method method() const { return method_; }
  const std::string& url() const { return url_; }
  double timeout() const { return timeout_; }
  const Bytes& body() const { return body_; }

  // --- Outcome (valid once finished). ---
  bool finished() const { return finished_; }
  bool isDone() const { return done_; }
  bool isNetworkError() const { return networkError_; }
  bool isHttpError() const { return httpError_; }
  // The HTTP status of the last answer (0 when none arrived).
  long responseCode() const { return responseCode_; }
  // What went wrong, in words; empty on success.
  const std::string& error() const { return error_; }
  const Bytes& downloadedBytes() const { return received_; }
  Bytes TakeDownloadedBytes() { return std::move(received_); }

  // Called once on the frame thread when the operation is over (not when it
  // is abandoned because the facility goes away). Replaces an earlier one.
  void OnCompleted(std::function<void(WebRequest&)> callback) {
    onCompleted_ = std::move(callback);
  }
  void ClearOnCompleted() { onCompleted_ = nullptr; }

 private:
  friend class WebRequests;
  struct CurlSink;  // the libcurl callbacks, in the .cpp

  Method method_ = Method::Get;
  std::string url_;
  std::vector<std::pair<std::string, std::string>> headers_;
  Bytes body_;
  double timeout_ = 0;

  // While running: the easy handle, the header list it points at and the
  // limits it was started with.
  void* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  std::string caFile_;
  std::size_t maxBytes_ = 0;
  bool overLimit_ = false;
  std::string statusLine_;
  std::array<char, 256> errorBuffer_{};  // CURL_ERROR_SIZE

  bool finished_ = false;
  bool done_ = false;
  bool networkError_ = false;
  bool httpError_ = false;
  long responseCode_ = 0;
  std::string error_;
  Bytes received_;
  std::function<void(WebRequest&)> onCompleted_;
};

using WebRequestHandle = std::shared_ptr<WebRequest>;

// `co_await gh::WaitFor(handle);` inside a routine: resumes once the request
// is over (whatever its outcome). A null handle does not wait.
inline Until WaitFor(WebRequestHandle handle) {
  auto over = [h = std::move(handle)] { return !h || h->finished(); };
  return Until{over};
}

}  // namespace gh
