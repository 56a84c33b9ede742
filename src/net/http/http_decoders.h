#pragma once
// Decoders of received answers: to a JSON object, to text, and the raw bytes.
//
// The JSON decoder refuses what it cannot hand on safely: text that is not
// JSON, a value that is not an object, and nesting deeper than
// `MaxJsonDepth` (checked before parsing, so a hostile answer costs one
// linear scan). It raises HttpDecodeError, which the request core reports
// as DecodeError.
#include <cstddef>

#include <nlohmann/json.hpp>

#include "net/http/http_codec.h"
#include "net/http/text_encoding.h"

namespace Game {

// A parsed JSON object; null stands for none (an empty answer, or "null").
using JObject = nlohmann::json;

class HttpJObjectDecoder final : public IHttpDecoder<JObject> {
 public:
  static constexpr std::size_t MaxJsonDepth = 256;

  explicit HttpJObjectDecoder(const TextEncoding& encoding) : _encoding(&encoding) {}
  static const HttpJObjectDecoder& Instance();

  JObject Decode(Bytes bytes) const override;

 private:
  const TextEncoding* _encoding;
};

class HttpStringDecoder final : public IHttpDecoder<std::string> {
 public:
  explicit HttpStringDecoder(const TextEncoding& encoding) : _encoding(&encoding) {}
  static const HttpStringDecoder& Instance();

  std::string Decode(Bytes bytes) const override;

 private:
  const TextEncoding* _encoding;
};

class HttpNoneDecoder final : public IHttpDecoder<Bytes> {
 public:
  static const HttpNoneDecoder& Instance();
  Bytes Decode(Bytes bytes) const override { return bytes; }
};

// The deepest nesting of arrays and objects in JSON text (brackets inside
// strings do not count).
std::size_t JsonNestingDepth(std::string_view text);

}  // namespace Game
