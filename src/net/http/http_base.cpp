/*
 * Holds the parts of a request that don't depend on its data types: the URL check, the log text of
 * answers and the shared logger.
 */
#include "net/http/http_base.h"

namespace Game {

bool IsValidHttpUrl(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://", "ftp://", "file://"})
    if (url.starts_with(scheme)) return true;
  return false;
}

std::string HttpDataText(const JObject& data) {
  // An indent of -1 keeps the JSON on one line; `replace` substitutes invalid UTF-8 where the
  // default handler would throw.
  return data.dump(-1, ' ', false, JObject::error_handler_t::replace);
}

std::string HttpDataText(const std::string& data) {
  return data.empty() ? "null" : data;
}

std::string HttpDataText(const Bytes& data) {
  return data.empty() ? "null" : "byte[" + std::to_string(data.size()) + "]";
}

const gh::Logger& HttpLogger() {
  static const gh::Logger logger("Http");
  return logger;
}

}  // namespace Game
