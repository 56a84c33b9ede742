#pragma once
// Rectangles and rectangle offsets in Lua: tables of named numbers, read and
// written as copies like vectors ({x =, y =, width =, height =} and
// {left =, right =, top =, bottom =}; a missing field reads 0).
#include <cmath>

#include "platform/lua/stack.h"
#include "platform/math/rect.h"

namespace gh::lua {

template <>
struct Type<Rect> {
  static constexpr const char* kApiName = "Rect";
  static constexpr const char* kNames[4] = {"x", "y", "width", "height"};
  using Table = detail::NumberTable<Rect, 4>;
  static bool Is(lua_State* L, int i) { return Table::Is(L, i); }
  static Rect Get(lua_State* L, int i) {
    if (!Is(L, i)) return {};
    return Table::Read(L, i, kNames, {0, 0, 0, 0}, [](const lua_Number* n) {
      return Rect{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                  static_cast<float>(n[3])};
    });
  }
  static Rect Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "Rect");
    return Get(L, i);
  }
  static void Push(lua_State* L, const Rect& r) {
    Table::Write(L, kNames, {r.x, r.y, r.width, r.height});
  }
};

template <>
struct Type<RectOffset> {
  static constexpr const char* kApiName = "RectOffset";
  static constexpr const char* kNames[4] = {"left", "right", "top", "bottom"};
  using Table = detail::NumberTable<RectOffset, 4>;
  static bool Is(lua_State* L, int i) { return Table::Is(L, i); }
  static RectOffset Get(lua_State* L, int i) {
    if (!Is(L, i)) return {};
    // Margins are whole pixels; a fraction is dropped as an int cast would.
    return Table::Read(L, i, kNames, {0, 0, 0, 0}, [](const lua_Number* n) {
      auto whole = [](lua_Number v) {
        return std::isfinite(v) && std::fabs(v) < 2147483648.0 ? static_cast<int>(v) : 0;
      };
      return RectOffset{whole(n[0]), whole(n[1]), whole(n[2]), whole(n[3])};
    });
  }
  static RectOffset Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "RectOffset");
    return Get(L, i);
  }
  static void Push(lua_State* L, const RectOffset& r) {
    Table::Write(L, kNames,
                 {static_cast<lua_Number>(r.left), static_cast<lua_Number>(r.right),
                  static_cast<lua_Number>(r.top), static_cast<lua_Number>(r.bottom)});
  }
};

}  // namespace gh::lua
