#pragma once
// Value types and enumerations shared by the UI toolkit.
//
// Toolkit coordinates have their origin at the top-left of the screen with y
// pointing down, in screen pixels.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/math/math.h"

namespace gh::ui {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  bool Contains(Vec2 p) const {
    return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
  }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  // The overlap of two rectangles (empty when they do not meet).
  Rect Intersect(const Rect& o) const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// What an object of the toolkit is; package descriptions name these kinds.
enum class ObjectType : std::uint8_t {
  Image,
  Graph,
  Text,
  RichText,
  InputText,
  Loader,
  Component,
  Button,
  Label,
  ProgressBar,
  List,
  Root,
};

// Writing direction of text. Undetermined lets the text's content decide.
enum class TextDirection : std::uint8_t { Undetermined = 0, LeftToRight = 1, RightToLeft = 2 };

enum class AlignType : std::uint8_t { Left, Center, Right };
enum class VertAlignType : std::uint8_t { Top, Middle, Bottom };
enum class AutoSizeType : std::uint8_t { None, Both, Height };

enum class ButtonMode : std::uint8_t { Common = 0, Check = 1, Radio = 2 };

enum class ListLayoutType : std::uint8_t { SingleColumn, SingleRow, FlowHorizontal, FlowVertical };
enum class ListSelectionMode : std::uint8_t { Single, Multiple, MultipleSingleClick, None };

// The property of an object that a toolkit tween drives.
enum class TweenPropType : std::uint8_t {
  None,
  X,
  Y,
  Width,
  Height,
  ScaleX,
  ScaleY,
  Scale,
  Rotation,
  Alpha,
  Progress,
};

// Parsing of the names package files use; nullopt for an unknown name.
std::optional<ObjectType> ParseObjectType(std::string_view name);
std::optional<ButtonMode> ParseButtonMode(std::string_view name);
std::optional<ListLayoutType> ParseListLayout(std::string_view name);
std::optional<ListSelectionMode> ParseSelectionMode(std::string_view name);
std::optional<AlignType> ParseAlign(std::string_view name);
std::optional<VertAlignType> ParseVertAlign(std::string_view name);
std::optional<AutoSizeType> ParseAutoSize(std::string_view name);
std::optional<TweenPropType> ParseTweenProp(std::string_view name);
// "#rrggbb" or "#aarrggbb".
std::optional<Color> ParseColor(std::string_view text);

}  // namespace gh::ui
