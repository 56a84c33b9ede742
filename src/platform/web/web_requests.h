#pragma once
// The engine's web-request facility, on libcurl's multi interface.
//
// Nothing runs on a thread of its own: `Start` hands a request to libcurl
// and lets it make what progress it can without blocking; `Poll`, called
// once per frame on the main thread (by `WebRequestPump`), moves every
// transfer on and runs the completion callbacks of those that ended. So
// every completion, and every callback behind it, runs on the frame thread.
//
// Connections are kept alive and reused between requests to the same host;
// TLS peers are verified (an extra CA file may be trusted besides the
// system's); redirects are followed up to a small limit, to http and https
// only; answers above a size limit fail as network errors.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/web_request.h"

namespace gh {

struct WebOptions {
  // PEM file of certificate authorities trusted in addition to the system's.
  std::string extraCaFile;
  // The largest answer body kept; a longer one fails the request.
  std::size_t maxResponseBytes = 16u * 1024u * 1024u;
  long maxRedirects = 5;
};

class WebRequests {
 public:
  explicit WebRequests(WebOptions options = {});
  ~WebRequests();  // abandons running requests without calling them back
  WebRequests(const WebRequests&) = delete;
  WebRequests& operator=(const WebRequests&) = delete;

  // The facility the host's HTTP client uses; created on first use.
  static WebRequests& Default();

  // Options apply to requests started afterwards.
  const WebOptions& options() const { return options_; }
  void SetOptions(WebOptions options) { options_ = std::move(options); }

  // Starts the request (which must not be running). Its completion arrives
  // through a later Poll, never inside Start.
  void Start(const WebRequestHandle& request);

  // Moves every transfer on without blocking and completes those that ended.
  void Poll();
  // Blocks up to `milliseconds` until a transfer has something to do (tools
  // and benchmarks that run without a frame clock). Returns at once when
  // nothing is running.
  void Wait(int milliseconds);

  std::size_t RunningCount() const { return running_.size(); }

 private:
  void Perform();
  void* AcquireEasy();
  void Configure(WebRequest& request, void* easy);
  void Finish(WebRequest& request, int curlCode);
  void Detach(WebRequest& request);
  void TakeFinished(std::vector<std::shared_ptr<WebRequest>>& into);

  WebOptions options_;
  void* multi_ = nullptr;
  std::size_t curlActive_ = 0;   // transfers libcurl still runs, after the last perform
  std::vector<void*> idleEasy_;  // reset and reused
  std::vector<std::shared_ptr<WebRequest>> running_;  // started, not yet finished
  std::vector<std::shared_ptr<WebRequest>> ended_;    // scratch of Poll
};

}  // namespace gh
