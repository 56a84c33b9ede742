#pragma once
// One HTTP request object: builds the final URL (query string for GET), the
// body (form for POST) and the headers, starts the request on the engine's
// web-request facility, classifies the outcome into an HttpErrorCode,
// decodes the answer and calls its subscribers.
//
// Q is the type of the request data, R the type of the decoded answer; a
// default-constructed R stands for "none" (an empty answer, or one without
// a decoder). Objects are owned through shared_ptr: a running request keeps
// its object alive until the completion has been delivered, whatever the
// pool does with it meanwhile.
//
// Everything runs on the frame thread.
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "net/http/http_codec.h"
#include "net/http/http_decoders.h"
#include "net/http/http_error_code.h"
#include "net/http/http_event.h"
#include "net/http/string_map.h"
#include "platform/log/logger.h"
#include "platform/web/http_header.h"
#include "platform/web/web_form.h"
#include "platform/web/web_requests.h"

namespace Game {

// Raised to the caller of Send when the resolved URL is not acceptable.
class InvalidUrlException : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Raised to the caller of Send when a POST header cannot be sent as given:
// a name that is not an HTTP token, a value with control characters.
class InvalidHeaderException : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Whether `url` starts with one of the accepted schemes, as the pattern
// "^(http|https|ftp|file)://.*" matches it (case-sensitively).
bool IsValidHttpUrl(std::string_view url);

// The text form of an answer in the success log line; "null" for none.
std::string HttpDataText(const JObject& data);
std::string HttpDataText(const std::string& data);
std::string HttpDataText(const Bytes& data);

const gh::Logger& HttpLogger();

template <class Q, class R>
class HttpBase : public std::enable_shared_from_this<HttpBase<Q, R>> {
 public:
  static constexpr std::string_view ValidUrlRegex = "^(http|https|ftp|file)://.*";

  static const gh::Logger& Logger() { return HttpLogger(); }

  // URL of the last request this object created (log lines); kept on reuse.
  std::string requestedUrl;
  std::string Url;
  bool IsPost = false;
  const IHttpEncoder<Q>* Encoder = nullptr;
  const IHttpDecoder<R>* Decoder = nullptr;
  std::optional<Q> Data;
  StringMap Headers;
  HttpEvent<const R&> OnSuccess;
  HttpEvent<const std::string&, HttpErrorCode> OnError;
  HttpEvent<HttpBase&> OnCompleted;

  void Set(bool isPost, std::string url, const IHttpEncoder<Q>* encoder,
           const IHttpDecoder<R>* decoder) {
    IsPost = isPost;
    Url = std::move(url);
    Encoder = encoder;
    Decoder = decoder;
    Data.reset();
    OnSuccess.Clear();
    OnError.Clear();
    OnCompleted.Clear();
    Headers.Clear();
  }
  void Clear() { Set(false, {}, nullptr, nullptr); }

  void AddHeader(std::string_view name, std::string_view value) {
    if (!Headers.Add(name, value))
      Logger().Warning("Request:{0} has already add header with name {1}", Url, name);
  }
  void SetData(std::optional<Q> data) { Data = std::move(data); }

  // Starts the request; `timeout` in seconds (rounded up to whole
  // milliseconds), 0 or less for none. An unacceptable URL completes the
  // object with URLError (callbacks run, the object returns to its pool) and
  // then raises InvalidUrlException; a POST header that cannot be sent does
  // the same with InvalidHeaderException. Either way nothing is sent.
  gh::WebRequestHandle Send(double timeout,
                            gh::WebRequests& facility = gh::WebRequests::Default()) {
    std::string url = GenerateUrl();
    if (!IsValidHttpUrl(url)) {
      std::string message = "Invalid url: " + url;
      InvokeError(message, HttpErrorCode::URLError);
      throw InvalidUrlException(message);
    }
    // GET headers travel escaped in the query string; POST headers go on the wire as they are.
    if (IsPost) {
      for (const auto& [name, value] : Headers) {
        if (auto problem = gh::HttpHeaderProblem(name, value)) {
          InvokeError(*problem, HttpErrorCode::URLError);
          throw InvalidHeaderException(*problem);
        }
      }
    }
    gh::WebRequestHandle request = CreateRequest(std::move(url), timeout);
    Logger().Debug("Http SendRequest: url = {0}", request->url());
    request->OnCompleted([self = this->shared_from_this()](gh::WebRequest& operation) {
      self->OnHttpRequestCompleted(operation);
    });
    facility.Start(request);
    return request;
  }

  // GET: Url + "?" + the header items, then the encoded data as one more
  // item, joined with "&". Names and values are escaped with the form's
  // rules. POST: Url.
  std::string GenerateUrl() const {
    if (IsPost) return Url;
    std::string url = Url;
    url += '?';
    bool first = true;
    for (const auto& [name, value] : Headers) {
      if (!first) url += '&';
      first = false;
      gh::WebForm::AppendEscaped(url, name);
      url += '=';
      gh::WebForm::AppendEscaped(url, value);
    }
    if (Data && Encoder) {
      if (!first) url += '&';
      url += Encoder->EncodeUrl(*Data);
    }
    return url;
  }

  gh::WebRequestHandle CreateRequest(std::string url, double timeout) {
    requestedUrl.assign(url);  // into the storage of the previous one
    auto request = std::make_shared<gh::WebRequest>(
        IsPost ? gh::WebRequest::Method::Post : gh::WebRequest::Method::Get, std::move(url));
    if (IsPost && Data && Encoder) {
      Bytes body = Encoder->Encode(*Data, Headers);
      if (!body.empty()) request->SetBody(std::move(body));
    }
    // GET headers travel in the query string only.
    if (IsPost)
      for (const auto& [name, value] : Headers) request->SetRequestHeader(name, value);
    if (timeout > 0) request->SetTimeout(timeout);
    return request;
  }

  void OnHttpRequestCompleted(gh::WebRequest& operation) {
    operation.ClearOnCompleted();
    OnHttpRequestDone(operation);
  }

  void OnHttpRequestDone(gh::WebRequest& request) {
    auto text = [&](const char* fallback) {
      return request.error().empty() ? std::string(fallback) : request.error();
    };
    if (!request.isDone()) {
      InvokeError(text("Request Time out"), HttpErrorCode::Timeout);
    } else if (request.isNetworkError()) {
      InvokeError(text("Request Network Error"), HttpErrorCode::NetError);
    } else if (request.isHttpError()) {
      InvokeError(text("Request Http Error"), HttpErrorCode::HttpError);
    } else {
      Bytes bytes = request.TakeDownloadedBytes();
      R value{};
      if (!bytes.empty() && Decoder) {
        try {
          value = Decoder->Decode(std::move(bytes));
        } catch (const std::exception& e) {
          Logger().Warning("HttpRequest:{0} decode error: {1}", gh::UrlForLog(requestedUrl),
                           e.what());
          InvokeError("http response decode error", HttpErrorCode::DecodeError);
          return;
        }
      }
      InvokeSuccess(value);
    }
  }

  void InvokeError(const std::string& error, HttpErrorCode code) {
    Guarded([&] { OnError.Invoke(error, code); });
    Logger().Warning("HttpRequest:{0} error: {1}, {2}", gh::UrlForLog(requestedUrl),
                     code == HttpErrorCode::URLError ? gh::UrlForLog(error) : error,
                     ToString(code));
    OnCompleted.Invoke(*this);
  }

  void InvokeSuccess(const R& data) {
    if (Logger().Enabled(gh::LogLevel::Debug))
      Logger().Debug("HttpRequest:{0} success: {1}", requestedUrl, HttpDataText(data));
    Guarded([&] { OnSuccess.Invoke(data); });
    OnCompleted.Invoke(*this);
  }

 private:
  // A failing subscriber is logged; the request still completes and goes
  // back to its pool.
  template <class F>
  void Guarded(F&& call) {
    try {
      call();
    } catch (const std::exception& e) {
      Logger().Error("HttpRequest:{0} callback failed: {1}", gh::UrlForLog(requestedUrl), e.what());
    }
  }
};

}  // namespace Game
