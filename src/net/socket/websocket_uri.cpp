#include "net/socket/websocket_uri.h"

#include <algorithm>
#include <cctype>

namespace Game {
namespace {

// Empty text does not count as digits. The unsigned char matters: isdigit is undefined for the
// negative values a plain char may hold.
bool IsDigits(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The text as a log line may show it: control bytes and spaces escaped.
std::string Shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c > 0x20 && c != 0x7F) {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      // High nibble first, so a tab (0x09) comes out as \x09.
      out.append("\\x").append(1, kHex[c >> 4]).append(1, kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace

std::string WebSocketUri::HostHeader() const {
  // Appends only: GCC 12 at -O3 warns falsely about "literal" + string.
  std::string header;
  if (host.find(':') != std::string::npos)
    header.append("[").append(host).append("]");
  else
    header = host;
  // Ports compare as text. Host "::1" with port "9000" gives "[::1]:9000", while a wss URI on
  // "443" gives the host alone.
  if (port != (secure ? "443" : "80")) header.append(":").append(port);
  return header;
}

std::optional<WebSocketUri> ParseWebSocketUri(std::string_view text, std::string& error) {
  auto fail = [&](std::string why) -> std::optional<WebSocketUri> {
    error.assign("Invalid URI '").append(Shown(text)).append("': ").append(why);
    return std::nullopt;
  };
  // They would end the request line (or split it) of the opening handshake.
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; }))
    return fail("spaces and control characters are not allowed");
  WebSocketUri uri;
  auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos) return fail("no scheme");
  std::string scheme = Lower(text.substr(0, schemeEnd));
  if (scheme == "ws") {
    uri.secure = false;
  } else if (scheme == "wss") {
    uri.secure = true;
  } else {
    return fail("scheme must be ws or wss");
  }
  std::string_view rest = text.substr(schemeEnd + 3);
  auto authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  // With no tail the position is npos, at which substr would throw, hence the separate empty case.
  std::string_view tail =
      authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  // A fragment is for the client only and has no place in a request line.
  if (auto fragment = tail.find('#'); fragment != std::string_view::npos)
    tail = tail.substr(0, fragment);
  if (authority.find('@') != std::string_view::npos)
    return fail("user information is not supported");

  std::string_view portText;
  // An IPv6 address has colons of its own, so here the port is looked for only behind the closing
  // bracket.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return fail("unclosed IPv6 literal");
    uri.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail("junk after IPv6 literal");
      portText = after.substr(1);
      if (portText.empty()) return fail("empty port");
    }
  } else {
    auto colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      portText = authority.substr(colon + 1);
      if (portText.empty()) return fail("empty port");
      authority = authority.substr(0, colon);
    }
    uri.host = std::string(authority);
  }
  if (uri.host.empty()) return fail("no host");
  if (!portText.empty()) {
    // The length check comes before stoi, which then sees 99999 at most and cannot overflow:
    // "65535" passes, "0" and "65536" fail.
    if (!IsDigits(portText) || portText.size() > 5 || std::stoi(std::string(portText)) > 65535 ||
        std::stoi(std::string(portText)) == 0)
      return fail("bad port");
    uri.port = std::string(portText);
  } else {
    uri.port = uri.secure ? "443" : "80";
  }
  uri.target.reserve(tail.size() + 1);
  if (tail.empty() || tail.front() == '?') uri.target.push_back('/');
  uri.target.append(tail);
  return uri;
}

}  // namespace Game
