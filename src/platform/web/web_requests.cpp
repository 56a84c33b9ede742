#include "platform/web/web_requests.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/log/logger.h"
#include "platform/web/http_header.h"

namespace gh {

namespace {

constexpr std::size_t kMaxIdleEasyHandles = 16;

const Logger& WebLog() {
  static const Logger logger("Web");
  return logger;
}

CURL* Easy(void* handle) {
  return static_cast<CURL*>(handle);
}
CURLM* Multi(void* handle) {
  return static_cast<CURLM*>(handle);
}

void GlobalInit() {
  static const bool initialised = [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("libcurl could not be initialised");
    return true;
  }();
  (void)initialised;
}

// Whole milliseconds, rounded up (0.0004 s is 1 ms, not none); 0 for none.
// Beyond about 24 days a limit is no limit, so it is capped there.
long TimeoutMilliseconds(double seconds) {
  if (!(seconds > 0)) return 0;  // also NaN
  constexpr double kMax = 2147483647.0;
  // The small slack keeps 0.3 s at 300 ms despite binary fractions.
  return static_cast<long>(std::clamp(std::ceil(seconds * 1000.0 - 1e-6), 1.0, kMax));
}

std::string TrimLineEnd(const char* data, std::size_t length) {
  while (length > 0 && (data[length - 1] == '\r' || data[length - 1] == '\n')) --length;
  return std::string(data, length);
}

}  // namespace

// The libcurl callbacks; a nested type so they reach the request's state.
struct WebRequest::CurlSink {
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& request = *static_cast<WebRequest*>(user);
    const std::size_t length = size * count;
    if (length > request.maxBytes_ - std::min(request.maxBytes_, request.received_.size())) {
      request.overLimit_ = true;
      return 0;  // libcurl ends the transfer with a write error
    }
    request.received_.insert(request.received_.end(), data, data + length);
    return length;
  }

  // Keeps the status line of the last answer (after redirects): the error
  // text of an HTTP error.
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& request = *static_cast<WebRequest*>(user);
    const std::size_t length = size * count;
    if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0)
      request.statusLine_ = TrimLineEnd(data, length);
    return length;
  }

  static CURLcode OnSslContext(CURL*, void* context, void* user) {
    const auto& file = *static_cast<const std::string*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    if (X509_STORE_load_file(store, file.c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
  }
};

WebRequest::~WebRequest() {
  if (headerList_) curl_slist_free_all(headerList_);
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  if (auto problem = HttpHeaderProblem(name, value)) throw std::invalid_argument(*problem);
  headers_.emplace_back(std::string(name), std::string(value));
}

WebRequests::WebRequests(WebOptions options) : options_(std::move(options)) {
  GlobalInit();
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("libcurl multi handle could not be created");
}

WebRequests::~WebRequests() {
  for (auto& request : running_) {
    request->onCompleted_ = nullptr;
    Detach(*request);
  }
  running_.clear();
  for (void* easy : idleEasy_) curl_easy_cleanup(Easy(easy));
  curl_multi_cleanup(Multi(multi_));
}

WebRequests& WebRequests::Default() {
  static WebRequests instance;
  return instance;
}

void* WebRequests::AcquireEasy() {
  if (!idleEasy_.empty()) {
    void* easy = idleEasy_.back();
    idleEasy_.pop_back();
    return easy;  // Configure sets every option a request depends on
  }
  CURL* easy = curl_easy_init();
  if (!easy) return nullptr;
  // What never changes between requests.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::CurlSink::OnBody);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebRequest::CurlSink::OnHeader);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp,file");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  return easy;
}

// Sets every per-request option, so a reused handle carries nothing over
// from its previous request.
void WebRequests::Configure(WebRequest& request, void* handle) {
  CURL* easy = Easy(handle);
  curl_easy_setopt(easy, CURLOPT_URL, request.url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.errorBuffer_.data());
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options_.maxRedirects);
  if (!options_.extraCaFile.empty()) {
    request.caFile_ = options_.extraCaFile;
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &WebRequest::CurlSink::OnSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &request.caFile_);
  } else {
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, nullptr);
  }
  request.maxBytes_ = options_.maxResponseBytes;
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(options_.maxResponseBytes));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, TimeoutMilliseconds(request.timeout_));

  bool hasContentType = false;
  curl_slist* list = nullptr;
  // curl_slist_append walks the whole list to find its end: appending at a
  // kept tail keeps a script's thousands of headers linear.
  curl_slist* tail = nullptr;
  auto append = [&](const char* text) {
    curl_slist* node = curl_slist_append(nullptr, text);
    if (!node) return;
    (tail ? tail->next : list) = node;
    tail = node;
  };
  std::string line;
  for (const auto& [name, value] : request.headers_) {
    if (curl_strequal(name.c_str(), "Content-Type")) hasContentType = true;
    line.assign(name);
    // "Name:" alone would remove a header; "Name;" sends it with an empty value.
    if (value.empty()) {
      line += ';';
    } else {
      line += ": ";
      line += value;
    }
    append(line.c_str());
  }
  if (request.method_ == WebRequest::Method::Post) {
    // No "Expect: 100-continue" round trip before larger bodies.
    append("Expect:");
    // libcurl would label a body without a type as a form; send none unless set.
    if (!hasContentType) append("Content-Type:");
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body_.size()));
    curl_easy_setopt(
        easy, CURLOPT_POSTFIELDS,
        request.body_.empty() ? "" : reinterpret_cast<const char*>(request.body_.data()));
  } else {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  request.headerList_ = list;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
}

void WebRequests::Start(const WebRequestHandle& request) {
  if (!request) throw std::invalid_argument("WebRequests::Start: no request");
  if (request->easy_ || std::find(running_.begin(), running_.end(), request) != running_.end())
    throw std::logic_error("WebRequests::Start: the request is already running");
  WebRequest& r = *request;
  r.finished_ = r.done_ = r.networkError_ = r.httpError_ = r.overLimit_ = false;
  r.responseCode_ = 0;
  r.error_.clear();
  r.statusLine_.clear();
  r.received_.clear();
  r.errorBuffer_[0] = '\0';

  void* easy = AcquireEasy();
  if (!easy) throw std::runtime_error("libcurl easy handle could not be created");
  r.easy_ = easy;
  Configure(r, easy);
  running_.push_back(request);
  if (curl_multi_add_handle(Multi(multi_), Easy(easy)) != CURLM_OK) {
    // Reported through the next Poll, like every other outcome.
    Finish(r, CURLE_FAILED_INIT);
    return;
  }
  // Let libcurl begin (resolve, connect, send) right away rather than a frame later.
  Perform();
}

void WebRequests::Perform() {
  int active = 0;
  curl_multi_perform(Multi(multi_), &active);
  curlActive_ = static_cast<std::size_t>(active);
}

void WebRequests::Detach(WebRequest& request) {
  if (request.easy_) {
    CURL* easy = Easy(request.easy_);
    curl_multi_remove_handle(Multi(multi_), easy);
    if (idleEasy_.size() < kMaxIdleEasyHandles) {
      idleEasy_.push_back(easy);
    } else {
      curl_easy_cleanup(easy);
    }
    request.easy_ = nullptr;
  }
  if (request.headerList_) {
    curl_slist_free_all(request.headerList_);
    request.headerList_ = nullptr;
  }
}

void WebRequests::Finish(WebRequest& request, int code) {
  const auto result = static_cast<CURLcode>(code);
  if (request.easy_)
    curl_easy_getinfo(Easy(request.easy_), CURLINFO_RESPONSE_CODE, &request.responseCode_);
  auto errorText = [&] {
    if (request.errorBuffer_[0] != '\0') return std::string(request.errorBuffer_.data());
    return std::string(curl_easy_strerror(result));
  };
  if (result == CURLE_OK) {
    request.done_ = true;
    if (request.responseCode_ >= 400) {
      request.httpError_ = true;
      request.error_ = request.statusLine_.empty() ? "HTTP " + std::to_string(request.responseCode_)
                                                   : request.statusLine_;
    }
  } else if (result == CURLE_OPERATION_TIMEDOUT) {
    request.error_ = errorText();
  } else if (request.overLimit_ || result == CURLE_FILESIZE_EXCEEDED) {
    request.done_ = true;
    request.networkError_ = true;
    request.error_ = "Response larger than " + std::to_string(request.maxBytes_) + " bytes";
    request.received_ = {};
  } else {
    request.done_ = true;
    request.networkError_ = true;
    request.error_ = errorText();
  }
  request.finished_ = true;
  Detach(request);
}

void WebRequests::Poll() {
  if (running_.empty()) return;
  Perform();
  std::vector<std::shared_ptr<WebRequest>> ended;
  ended.swap(ended_);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    WebRequest* request = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &request);
    if (request) Finish(*request, result);
    TakeFinished(ended);
  }
  TakeFinished(ended);  // those that failed to start
  for (auto& request : ended) {
    // Moved out first: the callback may set a new one or start the request again.
    auto callback = std::move(request->onCompleted_);
    request->onCompleted_ = nullptr;
    if (!callback) continue;
    try {
      callback(*request);
    } catch (const std::exception& e) {
      WebLog().Error("web request completion for {0} failed: {1}", request->url_, e.what());
    }
  }
  ended.clear();
  if (ended_.empty()) ended_.swap(ended);
}

void WebRequests::TakeFinished(std::vector<std::shared_ptr<WebRequest>>& into) {
  for (std::size_t i = 0; i < running_.size();) {
    if (running_[i]->finished_) {
      into.push_back(std::move(running_[i]));
      running_[i] = std::move(running_.back());
      running_.pop_back();
    } else {
      ++i;
    }
  }
}

void WebRequests::Wait(int milliseconds) {
  // A transfer that libcurl finished (perhaps inside Start) waits for Poll:
  // there would be nothing left to wake the wait.
  if (running_.empty() || curlActive_ < running_.size()) return;
  curl_multi_poll(Multi(multi_), nullptr, 0, milliseconds, nullptr);
}

}  // namespace gh
