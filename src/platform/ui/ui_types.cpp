/*
 * Computes rectangle overlaps and turns the names and colours of package files into typed values.
 * Each enum parser keeps a constant table of names and hands it to Lookup; ParseColor reads its
 * digits itself. Bad text does not throw here: it gives nullopt, and the caller decides whether
 * that is an error or a default. Nothing is kept between calls besides the constant tables.
 */
#include "platform/ui/ui_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace gh::ui {

// The overlap runs from the larger start to the smaller end on each axis: spans 0 to 10 and 6 to
// 20 give x 6 and width 4.
Rect Rect::Intersect(const Rect& o) const {
  float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
  // Rectangles that only share an edge count as not meeting. The size is then 0 and not negative,
  // but x and y are still set, so test the size for emptiness.
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// The sizes must be compared first, because std::equal reads as many characters from b as a has.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// An exact match anywhere in the table wins over one that differs in case, since the second pass
// runs only after the first found nothing.
template <class E, size_t N>
std::optional<E> Lookup(const std::array<std::pair<std::string_view, E>, N>& table,
                        std::string_view name) {
  for (const auto& [n, v] : table)  // names as written first: the common case
    if (n == name) return v;
  for (const auto& [n, v] : table)
    if (EqualsNoCase(n, name)) return v;
  return std::nullopt;
}

}  // namespace

std::optional<ObjectType> ParseObjectType(std::string_view name) {
  // The array size must equal the number of entries, here and in the tables below. A larger one
  // still compiles, but adds empty names that an empty string would match.
  static constexpr std::array<std::pair<std::string_view, ObjectType>, 12> kTable{{
      {"image", ObjectType::Image},
      {"graph", ObjectType::Graph},
      {"text", ObjectType::Text},
      {"richtext", ObjectType::RichText},
      {"input", ObjectType::InputText},
      {"loader", ObjectType::Loader},
      {"component", ObjectType::Component},
      {"button", ObjectType::Button},
      {"label", ObjectType::Label},
      {"progressbar", ObjectType::ProgressBar},
      {"list", ObjectType::List},
      {"root", ObjectType::Root},
  }};
  return Lookup(kTable, name);
}

std::optional<ButtonMode> ParseButtonMode(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, ButtonMode>, 3> kTable{
      {{"common", ButtonMode::Common}, {"check", ButtonMode::Check}, {"radio", ButtonMode::Radio}}};
  return Lookup(kTable, name);
}

// The names are shorter than the enumerators: "column" is SingleColumn, while "SingleColumn" gives
// nullopt.
std::optional<ListLayoutType> ParseListLayout(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, ListLayoutType>, 4> kTable{{
      {"column", ListLayoutType::SingleColumn},
      {"row", ListLayoutType::SingleRow},
      {"flowHorizontal", ListLayoutType::FlowHorizontal},
      {"flowVertical", ListLayoutType::FlowVertical},
  }};
  return Lookup(kTable, name);
}

// "none" is a mode of its own and differs from nullopt, which means the name is unknown.
std::optional<ListSelectionMode> ParseSelectionMode(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, ListSelectionMode>, 4> kTable{{
      {"single", ListSelectionMode::Single},
      {"multiple", ListSelectionMode::Multiple},
      {"multipleSingleClick", ListSelectionMode::MultipleSingleClick},
      {"none", ListSelectionMode::None},
  }};
  return Lookup(kTable, name);
}

std::optional<AlignType> ParseAlign(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, AlignType>, 3> kTable{
      {{"left", AlignType::Left}, {"center", AlignType::Center}, {"right", AlignType::Right}}};
  return Lookup(kTable, name);
}

// The centre is called "middle" here and "center" in ParseAlign; neither accepts the other's word.
std::optional<VertAlignType> ParseVertAlign(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, VertAlignType>, 3> kTable{{
      {"top", VertAlignType::Top},
      {"middle", VertAlignType::Middle},
      {"bottom", VertAlignType::Bottom},
  }};
  return Lookup(kTable, name);
}

std::optional<AutoSizeType> ParseAutoSize(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, AutoSizeType>, 3> kTable{
      {{"none", AutoSizeType::None},
       {"both", AutoSizeType::Both},
       {"height", AutoSizeType::Height}}};
  return Lookup(kTable, name);
}

// TweenPropType::None has no name in the table, so "none" gives nullopt.
std::optional<TweenPropType> ParseTweenProp(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, TweenPropType>, 10> kTable{{
      {"x", TweenPropType::X},
      {"y", TweenPropType::Y},
      {"width", TweenPropType::Width},
      {"height", TweenPropType::Height},
      {"scaleX", TweenPropType::ScaleX},
      {"scaleY", TweenPropType::ScaleY},
      {"scale", TweenPropType::Scale},
      {"rotation", TweenPropType::Rotation},
      {"alpha", TweenPropType::Alpha},
      {"progress", TweenPropType::Progress},
  }};
  return Lookup(kTable, name);
}

std::optional<Color> ParseColor(std::string_view text) {
  if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return std::nullopt;
  // Eight hex digits fill 32 bits, which unsigned long is guaranteed to hold.
  unsigned long value = 0;
  for (char ch : text.substr(1)) {
    int digit;
    if (ch >= '0' && ch <= '9')
      digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
      digit = ch - 'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<unsigned long>(digit);
  }
  auto channel = [&](int shift) { return static_cast<float>((value >> shift) & 0xff) / 255.0f; };
  // "#ff8000" gives red 255/255, green 128/255 and blue 0. Alpha comes from the top byte only when
  // eight digits were given; with six that byte is 0 and would make the colour transparent.
  Color c{channel(16), channel(8), channel(0), 1};
  if (text.size() == 9) c.a = channel(24);
  return c;
}

}  // namespace gh::ui
