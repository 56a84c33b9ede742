#pragma once
// The outcome of an HTTP request as callbacks and scripts see it. The core
// never reports Success; it is part of the scripts' vocabulary.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Game {

enum class HttpErrorCode : std::int32_t {
  Timeout = 0,
  URLError = 1,
  NetError = 2,
  HttpError = 3,
  DecodeError = 4,
  Success = 5,
};

// "Timeout", "URLError", ...; "" for a value outside the enumeration.
std::string_view ToString(HttpErrorCode code);
// The code of that integer value, none outside 0..5.
std::optional<HttpErrorCode> HttpErrorCodeFromInt(std::int64_t value);

}  // namespace Game
