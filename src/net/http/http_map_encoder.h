#pragma once
// Form encoding of string pairs: the POST body (application/x-www-form-
// urlencoded) and the data part of a GET query string. Both escape names
// and values with the form's byte rules, so no value can add, cut or change
// a parameter.
#include <span>
#include <string>

#include "net/http/http_codec.h"
#include "platform/web/web_form.h"

namespace Game {

class HttpMapEncoder final : public IHttpEncoder<StringMap> {
 public:
  static const HttpMapEncoder& Instance();

  // The body of a form built from the pairs, in their order; `form` is that form.
  static Bytes EncodeInternal(std::span<const StringPair> data, gh::WebForm& form);
  // The body, after copying the form's headers (its content type) into
  // `headers`, replacing an entry of the same name.
  static Bytes EncodeInternal(std::span<const StringPair> data, StringMap& headers);
  // "name=value" per pair, escaped, joined with "&"; "" for no pairs.
  static std::string EncodeUrlInternal(std::span<const StringPair> data);

  Bytes Encode(StringMap data) const override;
  Bytes Encode(const StringMap& data, StringMap& headers) const override;
  std::string EncodeUrl(const StringMap& data) const override;
};

}  // namespace Game
