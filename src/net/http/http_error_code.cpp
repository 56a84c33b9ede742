/*
 * Converts error codes to their names and integers to error codes.
 */
#include "net/http/http_error_code.h"

namespace Game {

std::string_view ToString(HttpErrorCode code) {
  switch (code) {
    case HttpErrorCode::Timeout:
      return "Timeout";
    case HttpErrorCode::URLError:
      return "URLError";
    case HttpErrorCode::NetError:
      return "NetError";
    case HttpErrorCode::HttpError:
      return "HttpError";
    case HttpErrorCode::DecodeError:
      return "DecodeError";
    case HttpErrorCode::Success:
      return "Success";
  }
  return "";
}

std::optional<HttpErrorCode> HttpErrorCodeFromInt(std::int64_t value) {
  // The bounds repeat the enumeration's first and last values, so a code added as 6 stays rejected
  // until this limit is raised too.
  if (value < 0 || value > 5) return std::nullopt;
  return static_cast<HttpErrorCode>(value);
}

}  // namespace Game
