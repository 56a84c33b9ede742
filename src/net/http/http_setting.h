#pragma once
// Process-wide HTTP settings: the default headers added to every request and
// the base URL that relative request paths are joined to. Main thread only.
#include <string>
#include <string_view>

#include "net/http/string_map.h"
#include "platform/log/logger.h"

namespace Game {

class HttpSetting {
 public:
  HttpSetting() = delete;

  static const gh::Logger& Logger();
  // Headers of every request, in the order they were added; scripts may
  // read and replace the whole map.
  static StringMap& DefaultHeaders();
  // Base URL of relative paths; empty until set.
  static std::string& DefaultRequestUrl();

  // Stores `url` without one trailing "/".
  static void SetDefaultRequestUrl(std::string_view url);
  // Adds when absent; a present name keeps its value and logs a warning.
  static void AddDefaultHeader(std::string_view name, std::string_view value);
  // Replaces a present value (with two warnings); an absent name is ignored.
  static void ModifyDefaultHeader(std::string_view name, std::string_view value);
  // Replaces or adds, silently.
  static void SetDefaultHeader(std::string_view name, std::string_view value);
  static void DeleteDefaultHeader(std::string_view name);
  // A copy, in the map's order.
  static StringPairs GetDefaultHeaders();
};

}  // namespace Game
