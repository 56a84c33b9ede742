#pragma once
// The parts of a ws:// or wss:// URI that a connection needs.
#include <optional>
#include <string>
#include <string_view>

namespace Game {

struct WebSocketUri {
  bool secure = false;
  std::string host;    // without brackets for IPv6 literals
  std::string port;    // the scheme's default when absent
  std::string target;  // path and query, "/" at least
  // The Host header: the host (bracketed for IPv6) and the port when it is not the default.
  std::string HostHeader() const;
};

// Empty, with `error` set, when the text is not a ws:// or wss:// URI, or
// holds a space or a control character anywhere (CR and LF would end the
// request line of the opening handshake).
std::optional<WebSocketUri> ParseWebSocketUri(std::string_view text, std::string& error);

}  // namespace Game
