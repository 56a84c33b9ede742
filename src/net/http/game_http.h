#pragma once
// The host's front end to the back end: request data is a string map and the
// answer arrives as a parsed JSON object (null for an empty answer). Each
// call returns the running request, on which a start routine can wait:
//
//   auto request = GameHttp::Get(HttpConfig::URI_CheckUpdate, std::nullopt, onAnswer, onError, {},
//   20); co_await gh::WaitFor(request);
//
// A POST also carries the default headers as form fields (values the caller
// gave win). An invalid URL raises InvalidUrlException after the error
// callback has run.
#include <optional>
#include <span>
#include <string_view>

#include "net/http/http_config.h"
#include "net/http/http_decoders.h"
#include "net/http/http_manager_base.h"
#include "net/http/http_map_encoder.h"

namespace Game {

class GameHttp : public HttpManagerBase<StringMap, JObject> {
 public:
  static GameHttp& Instance();

  static gh::WebRequestHandle Post(std::string_view url, std::optional<StringMap> data,
                                   SuccessCallback success, ErrorCallback error,
                                   std::span<const StringPair> headers, double timeout = 0);
  static gh::WebRequestHandle Post(std::string_view url, std::optional<StringMap> data,
                                   SuccessCallback success, double timeout = 0);
  static gh::WebRequestHandle Get(std::string_view url, std::optional<StringMap> data,
                                  SuccessCallback success, ErrorCallback error,
                                  std::span<const StringPair> headers, double timeout = 0);
  static gh::WebRequestHandle Get(std::string_view url, std::optional<StringMap> data,
                                  SuccessCallback success, double timeout = 0);

  // Adds every default header that `data` lacks, in the defaults' order;
  // none starts from an empty map.
  static StringMap MergeHeaderIntoData(std::optional<StringMap> data);

 private:
  GameHttp();
};

}  // namespace Game
