#pragma once
// Bounded text for log lines. Values that reach the log come from outside
// (URLs, answers, script error messages) and may be megabytes long; a log
// line keeps the head and the tail of such a value and says how long it was:
//
//   HttpRequest:http://h/aaaa[... 524288000 bytes in all ...]aaaa error: ...
//
// Query strings carry the default headers and the scripts' data, so URLs in
// warnings show the names of the query values but not the values.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace gh {

inline constexpr size_t kLogValueLimit = 4096;  // bytes of one value in a log line
inline constexpr size_t kLogLineLimit = 16384;  // bytes of a whole log line

// `text` when it fits in `limit` bytes; otherwise its head and tail (cut at
// UTF-8 character boundaries) around a note of its full length.
std::string CutForLog(std::string_view text, size_t limit = kLogValueLimit);
// Writes the same to `out` without building the whole value.
void AppendCutForLog(fmt::memory_buffer& out, std::string_view text, size_t limit = kLogValueLimit);

// A URL fit for a warning: user information and query values replaced by
// "***", the fragment dropped, the rest cut like any long value.
//   "http://u:p@h/a?token=s3cret&id=7#top" -> "http://***@h/a?token=***&id=***"
std::string UrlForLog(std::string_view url);

// A text argument of a log call, cut when it is formatted.
struct LogText {
  std::string_view text;
};

}  // namespace gh

template <>
struct fmt::formatter<gh::LogText> {
  constexpr auto parse(format_parse_context& ctx) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;  // text takes no format specification
    return it;
  }
  template <class FormatContext>
  auto format(const gh::LogText& value, FormatContext& ctx) const {
    if (value.text.size() <= gh::kLogValueLimit)
      return std::copy(value.text.begin(), value.text.end(), ctx.out());
    fmt::memory_buffer buffer;
    gh::AppendCutForLog(buffer, value.text);
    return std::copy(buffer.begin(), buffer.end(), ctx.out());
  }
};
