/*
 * Turns the bytes of an answer into a JSON object or into text. The JSON path repairs the encoding
 * if needed, measures nesting, then parses, and each failure of the last two steps leaves as
 * HttpDecodeError. The shared instances are built on first use and hold no state that decoding
 * changes.
 */
#include "net/http/http_decoders.h"

#include <string>

namespace Game {

std::size_t JsonNestingDepth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string:
      // {"a":"\"["} has depth 1, not 2.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '{':
      case '[':
        if (++depth > deepest) deepest = depth;
        break;
      case '}':
      case ']':
        // A stray closer leaves the unsigned depth at 0 instead of wrapping it; the parser rejects
        // such text later.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

const HttpJObjectDecoder& HttpJObjectDecoder::Instance() {
  static const HttpJObjectDecoder instance(TextEncoding::UTF8());
  return instance;
}

JObject HttpJObjectDecoder::Decode(Bytes bytes) const {
  // Well-formed text is parsed where it lies; anything else is repaired first.
  std::string repaired;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!TextEncoding::IsValidUtf8(bytes)) {
    // `text` now views `repaired`, which therefore has to live until parsing is done.
    repaired = _encoding->GetString(bytes);
    text = repaired;
  }
  // The limit is inclusive: depth 256 is parsed, 257 throws.
  if (JsonNestingDepth(text) > MaxJsonDepth)
    throw HttpDecodeError("JSON answer nested deeper than " + std::to_string(MaxJsonDepth));
  JObject value;
  try {
    value = JObject::parse(text);
  } catch (const JObject::exception& e) {
    throw HttpDecodeError(e.what());
  }
  if (value.is_null()) return value;
  if (!value.is_object())
    throw HttpDecodeError(std::string("JSON answer is not an object but ") + value.type_name());
  return value;
}

const HttpStringDecoder& HttpStringDecoder::Instance() {
  static const HttpStringDecoder instance(TextEncoding::UTF8());
  return instance;
}

std::string HttpStringDecoder::Decode(Bytes bytes) const {
  return _encoding->GetString(bytes);
}

const HttpNoneDecoder& HttpNoneDecoder::Instance() {
  static const HttpNoneDecoder instance;
  return instance;
}

}  // namespace Game
