// Encoders, decoders and the text encoding, without a network.
#include <gtest/gtest.h>

#include <string>

#include "net/http/http_decoders.h"
#include "net/http/http_map_encoder.h"
#include "net/http/text_encoding.h"

namespace Game {
namespace {

// Copies the bytes as they are, ill-formed UTF-8 included. A literal passed here ends at its first
// zero byte.
Bytes B(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
// The reverse of B, so that a failed comparison prints readable text.
std::string S(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(HttpMapEncoder, BodyIsAFormAndSetsTheContentType) {
  // "safe" lists punctuation that stays unescaped. "zh" is one character of three UTF-8 bytes, and
  // each byte is escaped on its own with lower-case hex digits.
  StringMap data{{"name", "a b&c"}, {"safe", "AZaz09-._~*()"}, {"zh", "\xE4\xB8\xAD"}};
  StringMap headers{{"os", "android"}, {"Content-Type", "text/plain"}};
  EXPECT_EQ(S(HttpMapEncoder::Instance().Encode(data, headers)),
            "name=a%20b%26c&safe=AZaz09-._~*()&zh=%e4%b8%ad");
  // Replaced in place, not appended.
  EXPECT_EQ(headers,
            (StringMap{{"os", "android"}, {"Content-Type", "application/x-www-form-urlencoded"}}));

  StringMap none;
  EXPECT_TRUE(HttpMapEncoder::Instance().Encode(none, headers).empty());
  // The form without headers gives the same body and has no Content-Type to set.
  EXPECT_EQ(S(HttpMapEncoder::Instance().Encode(StringMap{{"k", "v"}})), "k=v");
  gh::WebForm form;
  // EncodeInternal fills the caller's form and returns the same text as bytes.
  EXPECT_EQ(S(HttpMapEncoder::EncodeInternal(data.pairs(), form)), form.data());
}

TEST(HttpMapEncoder, QueryPartEscapesLikeTheBody) {
  const HttpMapEncoder& e = HttpMapEncoder::Instance();
  EXPECT_EQ(e.EncodeUrl(StringMap{}), "");
  // An empty value keeps its "=", so the parameter is still there.
  EXPECT_EQ(e.EncodeUrl(StringMap{{"a", "1"}, {"b", ""}}), "a=1&b=");
  // A value cannot add or change parameters, nor end the query.
  EXPECT_EQ(e.EncodeUrl(StringMap{{"q", "x&admin=1#frag"}, {"k=v", "a b"}}),
            "q=x%26admin%3d1%23frag&k%3dv=a%20b");
}

// The top level must be an object or null. Other valid JSON, such as an array or a number, raises
// the same HttpDecodeError as broken text.
TEST(HttpJObjectDecoder, ObjectsOnlyNullIsNone) {
  const HttpJObjectDecoder& d = HttpJObjectDecoder::Instance();
  EXPECT_EQ(d.Decode(B("{}")), JObject::object());
  JObject value = d.Decode(B(R"({"code":0,"data":{"url":"x","list":[1,2]}})"));
  EXPECT_EQ(value["data"]["url"], "x");
  EXPECT_TRUE(d.Decode(B("null")).is_null());
  // The first five are valid JSON of the wrong type. The rest are cut off, followed by extra text,
  // blank, or not JSON.
  for (const char* bad :
       {"[]", "[1,2]", "12", "\"text\"", "true", "{", "{\"a\":1} trailing", "   ", "<html>"})
    EXPECT_THROW(d.Decode(B(bad)), HttpDecodeError) << bad;
}

TEST(HttpJObjectDecoder, RefusesDeepNestingAndRepairsBadUtf8) {
  const HttpJObjectDecoder& d = HttpJObjectDecoder::Instance();
  // The outer object is level 1, so the loops add depth - 1 arrays: nested(3) is {"a":[[0]]}.
  auto nested = [](std::size_t depth) {
    std::string text = "{\"a\":";
    for (std::size_t i = 1; i < depth; ++i) text += "[";
    text += "0";
    for (std::size_t i = 1; i < depth; ++i) text += "]";
    return text + "}";
  };
  // The limit itself is still accepted and one level more is refused, which pins the boundary from
  // both sides.
  EXPECT_NO_THROW(d.Decode(B(nested(HttpJObjectDecoder::MaxJsonDepth))));
  EXPECT_THROW(d.Decode(B(nested(HttpJObjectDecoder::MaxJsonDepth + 1))), HttpDecodeError);
  // A million brackets that are not closed must end in the exception instead of using up the
  // stack.
  EXPECT_THROW(d.Decode(B(std::string(1'000'000, '['))), HttpDecodeError);
  // Brackets inside strings do not count.
  EXPECT_NO_THROW(d.Decode(B("{\"a\":\"" + std::string(10'000, '[') + "\\\"\"}")));

  // The literal is split because "\xFFb" would be read as one longer hex escape. The stray 0xFF
  // does not fail the decode; it becomes U+FFFD, the bytes EF BF BD.
  JObject value =
      d.Decode(B("{\"n\":\"a\xFF"
                 "b\"}"));
  EXPECT_EQ(value["n"],
            "a\xEF\xBF\xBD"
            "b");
}

TEST(HttpStringDecoder, TextOfTheBytes) {
  const HttpStringDecoder& d = HttpStringDecoder::Instance();
  EXPECT_EQ(d.Decode({}), "");
  EXPECT_EQ(d.Decode(B("caf\xC3\xA9")), "caf\xC3\xA9");
  // A lead byte with nothing after it is replaced, not dropped.
  EXPECT_EQ(d.Decode(B("a\xC3")), "a\xEF\xBF\xBD");
}

TEST(HttpNoneDecoder, TheSameBytes) {
  Bytes bytes{0, 1, 255};
  // Read before the move, because afterwards `bytes` no longer owns the buffer.
  const std::uint8_t* data = bytes.data();
  Bytes out = HttpNoneDecoder::Instance().Decode(std::move(bytes));
  EXPECT_EQ(out.data(), data);  // moved through, not copied
}

// Bytes that could start a valid sequence count as one bad part: E4 B8 gives one replacement. A
// byte that cannot continue starts a new part: A0 may not follow ED, so ED, A0 and 80 give three.
// In the same way 90 may not follow F4, which gives four.
TEST(TextEncoding, ReplacesEachMaximalIllFormedPart) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600
      {"\x80", "\xEF\xBF\xBD"},
      {"\xE4\xB8", "\xEF\xBF\xBD"},  // truncated: one replacement
      {"\xE4\xB8x", "\xEF\xBF\xBDx"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is three bad bytes
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextEncoding::UTF8().GetString(B(c.in)), c.out) << c.in;
    // Whatever went in, the result must itself be valid UTF-8.
    EXPECT_TRUE(TextEncoding::IsValidUtf8(B(TextEncoding::UTF8().GetString(B(c.in)))));
  }
}

}  // namespace
}  // namespace Game
