#pragma once
// What may go into a request header line. A name is an HTTP token; a value
// is visible characters, spaces and tabs, and bytes above 0x7F. Anything
// else, CR and LF above all, would let a value end its line and start
// another header (or the body), so such headers are refused, never sent.
#include <optional>
#include <string>
#include <string_view>

namespace gh {

bool IsHttpToken(std::string_view text);
bool IsHttpHeaderValue(std::string_view text);

// Why the header cannot be sent ("Invalid header name \"a b\""), or none.
// The value itself is never quoted: it may hold a secret.
std::optional<std::string> HttpHeaderProblem(std::string_view name, std::string_view value);

}  // namespace gh
