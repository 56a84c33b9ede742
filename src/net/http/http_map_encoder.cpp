/*
 * Builds form bodies and query strings from string pairs. The public Encode overloads unwrap the
 * map's pairs and pass them to the static functions, which HttpLuaTableEncoder calls directly.
 */
#include "net/http/http_map_encoder.h"

namespace Game {

namespace {

Bytes ToBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace

const HttpMapEncoder& HttpMapEncoder::Instance() {
  static const HttpMapEncoder instance;
  return instance;
}

Bytes HttpMapEncoder::EncodeInternal(std::span<const StringPair> data, gh::WebForm& form) {
  for (const auto& [name, value] : data) form.AddField(name, value);
  return ToBytes(form.data());
}

Bytes HttpMapEncoder::EncodeInternal(std::span<const StringPair> data, StringMap& headers) {
  gh::WebForm form;
  // Passing a form picks the overload above, which fills the body only; the headers follow
  // separately.
  Bytes body = EncodeInternal(data, form);
  for (const auto& [name, value] : gh::WebForm::headers()) headers.Set(name, value);
  return body;
}

std::string HttpMapEncoder::EncodeUrlInternal(std::span<const StringPair> data) {
  std::string url;
  bool first = true;
  for (const auto& [name, value] : data) {
    // The separator goes before every pair but the first, so (a, 1), (b, 2) gives a=1&b=2 with no
    // trailing "&".
    if (!first) url += '&';
    first = false;
    gh::WebForm::AppendEscaped(url, name);
    url += '=';
    gh::WebForm::AppendEscaped(url, value);
  }
  return url;
}

Bytes HttpMapEncoder::Encode(StringMap data) const {
  gh::WebForm form;
  return EncodeInternal(data.pairs(), form);
}

Bytes HttpMapEncoder::Encode(const StringMap& data, StringMap& headers) const {
  return EncodeInternal(data.pairs(), headers);
}

std::string HttpMapEncoder::EncodeUrl(const StringMap& data) const {
  return EncodeUrlInternal(data.pairs());
}

}  // namespace Game
