// Text layout with the installed fonts: right-to-left Uyghur laid out from
// the right in visual order, left-to-right text from the left, mixed
// directions, Chinese through the fallback chain, and wrapping.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/present/font_library.h"
#include "platform/present/text_layout.h"

namespace gh::present {
namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fonts.Chain("", 24).empty()) GTEST_SKIP() << "no fonts installed";
  }
  TextLayout Lay(std::string_view text, float maxWidth = 0) {
    TextStyle style;
    style.size = 24;
    style.maxWidth = maxWidth;
    return LayoutText(fonts, text, style);
  }
  static const PlacedGlyph& Of(const TextLayout& l, size_t cluster) {
    return *std::find_if(l.glyphs.begin(), l.glyphs.end(),
                         [&](const PlacedGlyph& g) { return g.cluster == cluster; });
  }
  FontLibrary fonts;
};

constexpr const char* kUyghur = "ياخشىمۇسىز";  // "hello", ten letters

TEST_F(TextLayoutTest, RightToLeftTextStartsAtTheRightAndRunsLeft) {
  const TextLayout l = Lay(kUyghur, 400);
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_TRUE(l.lines[0].rightToLeft);
  // The box is 400 wide; the line ends at its right edge.
  const float right = 400, left = right - l.lines[0].width;
  EXPECT_GT(left, 100);
  // The first letter is rightmost, the last leftmost.
  const size_t last = DecodeUtf8(kUyghur).size() - 1;
  EXPECT_GT(Of(l, 0).pen.x, Of(l, last).pen.x);
  for (const PlacedGlyph& g : l.glyphs) {
    EXPECT_GE(g.pen.x, left - 0.5f);
    EXPECT_LE(g.pen.x, right + 0.5f);
  }
}

TEST_F(TextLayoutTest, LeftToRightTextStartsAtTheLeft) {
  const TextLayout l = Lay("Hello", 400);
  ASSERT_EQ(l.glyphs.size(), 5u);
  EXPECT_FALSE(l.lines[0].rightToLeft);
  EXPECT_NEAR(l.glyphs[0].pen.x, 0, 0.5f);
  for (size_t i = 1; i < l.glyphs.size(); ++i) EXPECT_GT(l.glyphs[i].pen.x, l.glyphs[i - 1].pen.x);
}

TEST_F(TextLayoutTest, MixedDirectionsKeepEachRunInItsOwnOrder) {
  // A left-to-right paragraph with an Uyghur word: "abc" left, the word
  // after it with its own letters right to left.
  const std::string text = std::string("abc ") + kUyghur;
  const TextLayout l = Lay(text);
  EXPECT_FALSE(l.lines[0].rightToLeft);
  EXPECT_LT(Of(l, 2).pen.x, Of(l, 4).pen.x);   // "c" before the word
  EXPECT_GT(Of(l, 4).pen.x, Of(l, 13).pen.x);  // the word's first letter right of its last
}

TEST_F(TextLayoutTest, ChineseComesFromAFontThatHasIt) {
  const TextLayout l = Lay("你好 ok");
  ASSERT_GE(l.glyphs.size(), 4u);
  EXPECT_NE(l.glyphs[0].glyph, 0u) << "drawn as a missing-glyph box";
  EXPECT_NE(l.glyphs[0].font, fonts.Chain("", 24).front())
      << "the first font of the chain (DejaVu Sans) has no Chinese; a later one does";
  EXPECT_GT(l.glyphs[1].pen.x - l.glyphs[0].pen.x, 15);  // ideographs are about 1 em wide
}

TEST_F(TextLayoutTest, WrapsAtSpacesWithinTheWidth) {
  const TextLayout l = Lay("one two three four five six seven", 120);
  ASSERT_GE(l.lines.size(), 3u);
  for (const TextLine& line : l.lines) EXPECT_LE(line.width, 120 + 12) << "at most a space over";
  for (size_t i = 1; i < l.lines.size(); ++i)
    EXPECT_GT(l.lines[i].baseline, l.lines[i - 1].baseline);
}

TEST_F(TextLayoutTest, BrokenUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(DecodeUtf8("a\xff"
                       "b\xe4\xbd"),
            (std::u32string{U'a', 0xFFFD, U'b', 0xFFFD, 0xFFFD}));
  EXPECT_EQ(DecodeUtf8("\xed\xa0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));  // a surrogate
  EXPECT_FALSE(Lay("\xff\xfe").glyphs.empty());
}

}  // namespace
}  // namespace gh::present
