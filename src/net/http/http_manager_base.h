#pragma once
// A front end of the HTTP client: a pool of request objects (at most
// `MaxIdle` idle ones per pair of type arguments, so each front end has its
// own), relative paths joined to the default back-end URL, and the default
// headers added to every request.
#include <cctype>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http/http_base.h"
#include "net/http/http_setting.h"

namespace Game {

template <class Q, class R>
class HttpManagerBase {
 public:
  using Http = HttpBase<Q, R>;
  using HttpPtr = std::shared_ptr<Http>;
  using SuccessCallback = std::function<void(const R&)>;
  using ErrorCallback = std::function<void(const std::string&, HttpErrorCode)>;

  static constexpr std::size_t MaxIdle = 20;

  static const gh::Logger& Logger() { return HttpLogger(); }

  const IHttpEncoder<Q>* Encoder = nullptr;
  const IHttpDecoder<R>* Decoder = nullptr;

  void SetEncoder(const IHttpEncoder<Q>* encoder) { Encoder = encoder; }
  void SetDecoder(const IHttpDecoder<R>* decoder) { Decoder = decoder; }

  gh::WebRequestHandle SendPost(std::string_view url, std::optional<Q> data,
                                SuccessCallback success, ErrorCallback error,
                                std::span<const StringPair> headers, double timeout) {
    HttpPtr http =
        GetHttp(true, url, std::move(data), std::move(success), std::move(error), headers);
    return http->Send(timeout);
  }
  gh::WebRequestHandle SendGet(std::string_view url, std::optional<Q> data, SuccessCallback success,
                               ErrorCallback error, std::span<const StringPair> headers,
                               double timeout) {
    HttpPtr http =
        GetHttp(false, url, std::move(data), std::move(success), std::move(error), headers);
    return http->Send(timeout);
  }

  // Joins a relative path to the default URL; absolute http(s) URLs and
  // everything without a default URL stay as they are.
  static std::string GetUrl(std::string_view url) {
    const std::string& base = HttpSetting::DefaultRequestUrl();
    if (base.empty()) return std::string(url);
    if (StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "http://"))
      return std::string(url);
    if (!url.empty() && url.back() == '/') url.remove_suffix(1);
    std::string joined = base;
    if (!url.starts_with('/')) joined += '/';
    joined += url;
    return joined;
  }

  HttpPtr GetHttp(bool isPost, std::string_view url, std::optional<Q> data, SuccessCallback success,
                  ErrorCallback error, std::span<const StringPair> headers) {
    HttpPtr http = TakeHttp();
    http->Set(isPost, GetUrl(url), Encoder, Decoder);
    http->SetData(std::move(data));
    for (const auto& [name, value] : HttpSetting::DefaultHeaders()) http->AddHeader(name, value);
    for (const auto& [name, value] : headers) http->AddHeader(name, value);
    if (success) http->OnSuccess += std::move(success);
    if (error) http->OnError += std::move(error);
    http->OnCompleted += &ReturnHttp;
    return http;
  }

  // Subscribed to every request's completion: clears it and keeps it for
  // reuse unless MaxIdle objects are idle already.
  static void ReturnHttp(Http& http) {
    http.Clear();
    auto& pool = Pool();
    if (pool.size() < MaxIdle) pool.push_back(http.shared_from_this());
  }

  static std::size_t IdleCount() { return Pool().size(); }

 private:
  static std::vector<HttpPtr>& Pool() {
    static std::vector<HttpPtr> pool;
    return pool;
  }
  static HttpPtr TakeHttp() {
    auto& pool = Pool();
    if (pool.empty()) return std::make_shared<Http>();
    HttpPtr http = std::move(pool.back());
    pool.pop_back();
    return http;
  }
  static bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
  }
};

}  // namespace Game
