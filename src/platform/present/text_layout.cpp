/*
 * Turns UTF-8 text into glyphs placed in a box. LayoutText decodes the string, then for each
 * paragraph finds embedding levels, cuts runs of one level and font, chooses line breaks, and
 * reorders and shapes the pieces of each line. Alignment waits until all lines are laid, since
 * without a set width the box is as wide as the widest one. Wrapped text is shaped once to measure
 * it and again by line, as a cut through a run can change its glyphs.
 */
#include "platform/present/text_layout.h"

#include <fribidi.h>

#include <algorithm>

#include "platform/present/font_library.h"

namespace gh::present {

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte tell how many bytes follow. For C3 A9, C3 >> 5 is 6, so one
    // follows, and 0x03 << 6 | 0x29 gives U+00E9.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    bool ok = extra >= 0 && i + extra < s.size() + (extra == 0 ? 1 : 0);
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + k >= s.size()) {
        ok = false;
        break;
      }
      const auto n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80) ok = false;
      c = c << 6 | (n & 0x3F);
    }
    // Surrogates and values above U+10FFFF are no characters. Moving on by a single byte lets
    // decoding pick up at the next valid start: E2 82 cut off at the end of the text gives two
    // U+FFFD.
    if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

namespace {

bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == 0x3000;
}
// Kana, full-width forms and CJK punctuation count too, so a line may break before any of them.
bool IsIdeograph(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x3000 && c <= 0x303F);
}

// A run of one embedding level and one font, in logical order.
struct Run {
  // Indices into the paragraph, with end excluded.
  size_t begin, end;
  // Odd levels read right to left, even ones left to right.
  int level;
  Font* font;
};

struct Shaped {
  std::vector<PlacedGlyph> glyphs;  // pen x relative to the run's start, in visual order
  std::vector<float> advances;      // of each glyph
  float advance = 0;
};

// Shapes one run but gives HarfBuzz the whole paragraph as context, so that letters at the run's
// edges can still join their neighbours. Clusters come back as indices into the paragraph;
// paragraphStart turns them into indices of the whole text, and the measuring pass gives 0 to keep
// them as they are. A null font or an empty run yields no glyphs and no width.
Shaped Shape(const std::u32string& text, size_t paragraphStart, const Run& run,
             float letterSpacing) {
  Shaped out;
  if (!run.font || run.begin >= run.end) return out;
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                      static_cast<int>(text.size()), static_cast<unsigned>(run.begin),
                      static_cast<int>(run.end - run.begin));
  hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // Fills in only what is still unset, so the direction from the embedding level stands.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(run.font->hb(), buffer, nullptr, 0);
  unsigned count = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  float x = 0;
  for (unsigned i = 0; i < count; ++i) {
    // Positions arrive in 1/64 pixel, so an advance of 640 moves the pen by 10. HarfBuzz's y runs
    // up and the layout's runs down, hence the minus.
    out.glyphs.push_back({run.font,
                          info[i].codepoint,
                          {x + pos[i].x_offset / 64.0f, -pos[i].y_offset / 64.0f},
                          paragraphStart + info[i].cluster});
    out.advances.push_back(pos[i].x_advance / 64.0f + letterSpacing);
    x += out.advances.back();
  }
  out.advance = x;
  hb_buffer_destroy(buffer);
  return out;
}

}  // namespace

TextLayout LayoutText(FontLibrary& fonts, std::string_view utf8, const TextStyle& style) {
  TextLayout layout;
  const std::vector<Font*>& chain = fonts.Chain(style.font, style.size);
  if (chain.empty()) return layout;
  const std::u32string all = DecodeUtf8(utf8);
  // The first font of the chain sets the height of every line, whichever fonts its glyphs come
  // from, so lines stay evenly spaced.
  const float lineHeight = chain.front()->lineHeight();
  const float ascender = chain.front()->ascender();
  float y = 0;

  struct LaidLine {
    std::vector<PlacedGlyph> glyphs;
    float width;
    bool rtl;
  };
  std::vector<LaidLine> laid;

  size_t start = 0;
  // The test includes equality so that empty text, or text after a final newline, still makes a
  // line. For "a\n" the second round starts at 2, the size of the text, and lays an empty
  // paragraph.
  while (start <= all.size()) {
    size_t stop = style.singleLine ? all.size() : all.find(U'\n', start);
    if (stop == std::u32string::npos) stop = all.size();
    std::u32string paragraph = all.substr(start, stop - start);
    if (style.singleLine) std::replace(paragraph.begin(), paragraph.end(), U'\n', U' ');
    const auto n = static_cast<FriBidiStrIndex>(paragraph.size());

    // Embedding levels.
    std::vector<FriBidiCharType> types(paragraph.size());
    std::vector<FriBidiBracketType> brackets(paragraph.size());
    std::vector<FriBidiLevel> levels(paragraph.size());
    const auto* chars = reinterpret_cast<const FriBidiChar*>(paragraph.data());
    FriBidiParType base = style.direction == TextBaseDirection::RightToLeft   ? FRIBIDI_PAR_RTL
                          : style.direction == TextBaseDirection::LeftToRight ? FRIBIDI_PAR_LTR
                                                                              : FRIBIDI_PAR_ON;
    if (n > 0) {
      fribidi_get_bidi_types(chars, n, types.data());
      fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
      // Zero means failure (out of memory): the text then stays in logical order.
      if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base,
                                              levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
    }
    // FriBidi has by now replaced an automatic base with the direction it found. An empty
    // paragraph skips that call and counts as left to right unless the style asks for the other.
    const bool rtl = FRIBIDI_IS_RTL(base);

    // Runs of one level and one font; spaces and marks keep the font before them.
    std::vector<Run> runs;
    for (size_t i = 0; i < paragraph.size(); ++i) {
      Font* font = FontLibrary::For(chain, paragraph[i]);
      // A character joins the run before it whenever the level is the same and that run's font has
      // it, even if the chain offered another font. Fewer font changes keep letters and their
      // marks in one run, where they can be shaped together.
      if (!runs.empty() &&
          (IsSpace(paragraph[i]) || !font->Has(paragraph[i]) ||
           runs.back().font->Has(paragraph[i])) &&
          runs.back().level == levels[i] && runs.back().font->Has(paragraph[i]))
        font = runs.back().font;
      if (!runs.empty() && runs.back().level == levels[i] && runs.back().font == font)
        runs.back().end = i + 1;
      else
        runs.push_back({i, i + 1, levels[i], font});
    }

    // Line breaks, measured on the logical order.
    std::vector<std::pair<size_t, size_t>> lines;  // [begin, end) in the paragraph
    if (style.maxWidth > 0 && !style.singleLine) {
      std::vector<float> advance(paragraph.size(), 0);
      for (const Run& run : runs) {
        Shaped s = Shape(paragraph, 0, run, style.letterSpacing);
        // Each glyph's advance counts for the character it starts from.
        for (size_t g = 0; g < s.glyphs.size(); ++g) advance[s.glyphs[g].cluster] += s.advances[g];
      }
      size_t lineStart = 0, lastBreak = std::string::npos;
      float width = 0, widthAtBreak = 0;
      // Fills lines greedily. With a limit of 50 and 10 per character, "abc defg" reaches 60 at
      // the e. The last break was before the d at width 40, so the first line is "abc " and the
      // next goes on with width 20.
      for (size_t i = 0; i < paragraph.size(); ++i) {
        const bool breakBefore =
            i > lineStart && (IsIdeograph(paragraph[i]) || IsSpace(paragraph[i - 1]));
        if (breakBefore) lastBreak = i, widthAtBreak = width;
        width += advance[i];
        // A space may run past the limit without forcing a break. A word too long for a line is
        // cut before the character that overflows, and i > lineStart gives each line at least one
        // character, however narrow the limit.
        if (width > style.maxWidth && i > lineStart && !IsSpace(paragraph[i])) {
          const size_t cut =
              lastBreak != std::string::npos && lastBreak > lineStart ? lastBreak : i;
          lines.push_back({lineStart, cut});
          width = cut == i ? advance[i] : width - widthAtBreak;
          lineStart = cut;
          lastBreak = std::string::npos;
        }
      }
      lines.push_back({lineStart, paragraph.size()});
    } else {
      lines.push_back({0, paragraph.size()});
    }

    for (auto [lb, le] : lines) {
      // The line's pieces of runs, in visual order (rule L2: reverse every
      // sequence at or above each odd level, highest first).
      std::vector<Run> pieces;
      // A run that crosses a line break is clipped here and gives a piece to each line it touches.
      for (const Run& run : runs) {
        const size_t b = std::max(run.begin, lb), e = std::min(run.end, le);
        if (b < e) pieces.push_back({b, e, run.level, run.font});
      }
      int maxLevel = 0, minOdd = 255;
      for (const Run& p : pieces) {
        maxLevel = std::max(maxLevel, p.level);
        if (p.level % 2) minOdd = std::min(minOdd, p.level);
      }
      // For pieces A B C D E at levels 0 1 2 1 0, level 2 turns over C alone and level 1 turns B C
      // D into D C B, giving A D C B E. Glyphs within a piece need no reversal, as shaping returns
      // them in visual order. With no odd level minOdd stays 255 and nothing moves.
      for (int level = maxLevel; level >= minOdd && level > 0; --level)
        for (size_t i = 0; i < pieces.size();) {
          if (pieces[i].level < level) {
            ++i;
            continue;
          }
          size_t j = i;
          while (j < pieces.size() && pieces[j].level >= level) ++j;
          std::reverse(pieces.begin() + static_cast<long>(i),
                       pieces.begin() + static_cast<long>(j));
          i = j;
        }
      LaidLine line{{}, 0, rtl};
      for (const Run& piece : pieces) {
        Shaped s = Shape(paragraph, start, piece, style.letterSpacing);
        for (PlacedGlyph g : s.glyphs) {
          g.pen.x += line.width;
          line.glyphs.push_back(g);
        }
        line.width += s.advance;
      }
      laid.push_back(std::move(line));
    }
    if (stop >= all.size()) break;
    start = stop + 1;
  }

  float widest = 0;
  for (const LaidLine& l : laid) widest = std::max(widest, l.width);
  // A set width stays the box even if a line is wider; such a line starts left of 0 when centred
  // or aligned right.
  const float box = style.maxWidth > 0 ? style.maxWidth : widest;
  for (LaidLine& l : laid) {
    TextAlign align = style.align;
    // Decided by paragraph, so one text can have lines starting on both sides.
    if (align == TextAlign::Start) align = l.rtl ? TextAlign::Right : TextAlign::Left;
    const float x = align == TextAlign::Right    ? box - l.width
                    : align == TextAlign::Center ? (box - l.width) / 2
                                                 : 0;
    const float baseline = y + ascender;
    for (PlacedGlyph g : l.glyphs) {
      g.pen += Vec2(x, baseline);
      layout.glyphs.push_back(g);
    }
    layout.lines.push_back({l.width, baseline, l.rtl});
    y += lineHeight + style.lineSpacing;
  }
  // Takes off the spacing added after the last line. With line height 20, ascender 15 and spacing
  // 3, two lines have baselines at 15 and 38 and a total height of 43.
  layout.size = {box, laid.empty() ? 0 : y - style.lineSpacing};
  return layout;
}

}  // namespace gh::present
