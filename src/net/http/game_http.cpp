/*
 * Sends requests through one shared manager that encodes string maps and decodes answers into JSON
 * objects. The short overloads call the full ones with no error callback and no extra headers.
 * Only Post merges the default headers into the data; Get hands its data on as given, even when
 * there is none.
 */
#include "net/http/game_http.h"

namespace Game {

GameHttp::GameHttp() {
  SetEncoder(&HttpMapEncoder::Instance());
  SetDecoder(&HttpJObjectDecoder::Instance());
}

GameHttp& GameHttp::Instance() {
  static GameHttp instance;
  return instance;
}

StringMap GameHttp::MergeHeaderIntoData(std::optional<StringMap> data) {
  StringMap merged = data ? std::move(*data) : StringMap{};
  // Add refuses a name that is already present, so the caller's entries must go in first for their
  // values to win.
  for (const auto& [name, value] : HttpSetting::DefaultHeaders()) merged.Add(name, value);
  return merged;
}

gh::WebRequestHandle GameHttp::Post(std::string_view url, std::optional<StringMap> data,
                                    SuccessCallback success, ErrorCallback error,
                                    std::span<const StringPair> headers, double timeout) {
  // The merged map is passed even when the caller gave no data, so such a POST still carries the
  // defaults.
  return Instance().SendPost(url, MergeHeaderIntoData(std::move(data)), std::move(success),
                             std::move(error), headers, timeout);
}

gh::WebRequestHandle GameHttp::Post(std::string_view url, std::optional<StringMap> data,
                                    SuccessCallback success, double timeout) {
  return Post(url, std::move(data), std::move(success), nullptr, {}, timeout);
}

gh::WebRequestHandle GameHttp::Get(std::string_view url, std::optional<StringMap> data,
                                   SuccessCallback success, ErrorCallback error,
                                   std::span<const StringPair> headers, double timeout) {
  return Instance().SendGet(url, std::move(data), std::move(success), std::move(error), headers,
                            timeout);
}

gh::WebRequestHandle GameHttp::Get(std::string_view url, std::optional<StringMap> data,
                                   SuccessCallback success, double timeout) {
  return Get(url, std::move(data), std::move(success), nullptr, {}, timeout);
}

}  // namespace Game
