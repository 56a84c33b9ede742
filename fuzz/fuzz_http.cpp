// Fuzzes what the HTTP client takes from the outside: answers through the
// JSON, text and byte decoders (they may refuse, never crash, and the text
// is always valid UTF-8), and the form encoder's round trip (whatever the
// names and values, the body and the query part decode back to exactly the
// pairs given, in order).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/http/http_decoders.h"
#include "net/http/http_map_encoder.h"
#include "net/http/text_encoding.h"

namespace {

using Game::Bytes;
using Game::StringPairs;

void Check(bool condition) {
  if (!condition) std::abort();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // the encoder writes lower-case digits only
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    Check(i + 2 < text.size());
    const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
    Check(hi >= 0 && lo >= 0);
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// "a=b&c=d" back into pairs; "" is no pairs.
StringPairs ParseForm(std::string_view body) {
  StringPairs pairs;
  if (body.empty()) return pairs;
  for (std::size_t start = 0;;) {
    std::size_t end = body.find('&', start);
    std::string_view field = body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::size_t eq = field.find('=');
    Check(eq != std::string_view::npos);
    pairs.emplace_back(PercentDecode(field.substr(0, eq)), PercentDecode(field.substr(eq + 1)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pairs;
}

void FuzzDecoders(std::string_view input) {
  Bytes bytes(input.begin(), input.end());
  const std::string text = Game::HttpStringDecoder::Instance().Decode(bytes);
  Check(Game::TextEncoding::IsValidUtf8(Bytes(text.begin(), text.end())));
  Check(Game::HttpNoneDecoder::Instance().Decode(bytes) == bytes);
  (void)Game::JsonNestingDepth(input);
  try {
    Game::JObject value = Game::HttpJObjectDecoder::Instance().Decode(std::move(bytes));
    Check(value.is_null() || value.is_object());
    // The success log line writes the answer out.
    (void)value.dump(-1, ' ', false, Game::JObject::error_handler_t::replace);
  } catch (const Game::HttpDecodeError&) {
    // Refused: the request core reports DecodeError.
  }
}

void FuzzFormRoundTrip(FuzzedDataProvider& data) {
  StringPairs pairs;
  const int count = data.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < count; ++i) {
    std::string name = data.ConsumeRandomLengthString(64);
    std::string value = data.ConsumeRandomLengthString(256);
    pairs.emplace_back(std::move(name), std::move(value));
  }
  Game::StringMap headers;
  const Bytes body = Game::HttpMapEncoder::EncodeInternal(pairs, headers);
  const std::string bodyText(body.begin(), body.end());
  for (char c : bodyText) Check(c > 0x20 && c < 0x7F);  // nothing left unescaped that could split a field
  Check(ParseForm(bodyText) == pairs);
  Check(*headers.Find("Content-Type") == "application/x-www-form-urlencoded");
  const std::string query = Game::HttpMapEncoder::EncodeUrlInternal(pairs);
  Check(query == bodyText);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    FuzzedDataProvider provider(data + 1, size - 1);
    FuzzFormRoundTrip(provider);
  } else {
    FuzzDecoders(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  return 0;
}
