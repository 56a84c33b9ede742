#pragma once
// Typed conversion between host values and Lua stack slots.
//
//   Is<T>(L, i)     does slot i hold something usable as a T? (never raises)
//   Check<T>(L, i)  the T at slot i, or a Lua error naming the argument, or
//                   InvalidArguments for a value that fits no parameter
//                   (which Guarded turns into the operation's standard
//                   error); only inside bound operations
//   Get<T>(L, i)    the T at slot i, or the default of T (never raises); for
//                   results of Lua calls made by the host
//   Push(L, value)  pushes exactly one value
//
// Numbers: Lua numbers. An integer parameter takes only whole numbers within
// its type's range (an int32 takes -2147483648 to 2147483647, a uint32 0 to
// 4294967295): anything else raises the standard "invalid arguments to
// method: ..." of the bound operation, and overload choice applies the same
// test. Results of Lua calls read with Get truncate and wrap instead, and
// answer 0 for NaN and values beyond both ranges. Booleans accept nil as
// false. Strings keep embedded zeros; byte arrays are Lua
// strings. Vectors and colours are tables with fields x, y, z, w (r, g, b, a),
// or arrays. Enumerations are numbers. std::optional is nil or the value;
// std::vector is an array table; std::map a table. Host objects, callbacks,
// reference handles and payloads have their own headers.
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/lua/guard.h"
#include "platform/lua/lua_api.h"
#include "platform/math/math.h"

namespace gh::lua {

// The primary template handles bound host classes (platform/lua/object.h);
// the specialisations below handle values.
template <class T, class Enable = void>
struct Type;

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
inline bool Is(lua_State* L, int index) {
  return Type<Bare<T>>::Is(L, index);
}
template <class T>
inline decltype(auto) Check(lua_State* L, int index) {
  return Type<Bare<T>>::Check(L, index);
}
template <class T>
inline auto Get(lua_State* L, int index) {
  return Type<Bare<T>>::Get(L, index);
}
template <class T>
inline void Push(lua_State* L, T&& value) {
  Type<Bare<T>>::Push(L, std::forward<T>(value));
}

// A stack index that stays valid while the stack grows.
inline int AbsIndex(lua_State* L, int index) {
  return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

namespace detail {

// A whole number within T's range, exactly; false for anything else (NaN,
// infinities and fractions included).
template <class T>
bool ToExactInteger(lua_Number n, T& out) {
  constexpr int bits = std::numeric_limits<T>::digits;  // without the sign bit
  const double low = std::is_signed_v<T> ? -std::ldexp(1.0, bits) : 0.0;
  const double high = std::ldexp(1.0, bits);
  if (!(n >= low && n < high) || std::trunc(n) != n) return false;
  out = static_cast<T>(n);
  return true;
}

// Truncates toward zero and wraps into T; false for NaN or a value outside
// both the signed and the unsigned range of T's width.
template <class T>
bool ToInteger(lua_Number n, T& out) {
  constexpr int bits = std::numeric_limits<std::make_unsigned_t<T>>::digits;
  const double low = -std::ldexp(1.0, bits - 1);
  const double high = std::ldexp(1.0, bits);
  if (!(n >= low && n < high)) return false;  // also NaN
  double t = std::trunc(static_cast<double>(n));
  if (t < 0)
    out = static_cast<T>(static_cast<std::int64_t>(t));
  else
    out = static_cast<T>(static_cast<std::uint64_t>(t));
  return true;
}

inline lua_Number RawNumberField(lua_State* L, int table, const char* name, int position,
                                 lua_Number fallback) {
  lua_pushstring(L, name);
  lua_rawget(L, table);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_rawgeti(L, table, position);
  }
  lua_Number n = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : fallback;
  lua_pop(L, 1);
  return n;
}

inline void SetNumberField(lua_State* L, const char* name, lua_Number value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, name);
}

}  // namespace detail

template <>
struct Type<bool> {
  static bool Is(lua_State* L, int i) {
    return lua_type(L, i) <= LUA_TBOOLEAN;
  }  // none, nil, boolean
  static bool Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "boolean");
    return lua_toboolean(L, i) != 0;
  }
  static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
};

template <class T>
struct Type<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool Is(lua_State* L, int i) {
    T out{};
    return lua_type(L, i) == LUA_TNUMBER && detail::ToExactInteger(lua_tonumber(L, i), out);
  }
  static T Check(lua_State* L, int i) {
    T out{};
    if (!detail::ToExactInteger(luaL_checknumber(L, i), out)) throw InvalidArguments();
    return out;
  }
  static T Get(lua_State* L, int i) {
    T out{};
    if (lua_type(L, i) == LUA_TNUMBER && !detail::ToInteger(lua_tonumber(L, i), out)) out = T{};
    return out;
  }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Type<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static T Check(lua_State* L, int i) { return static_cast<T>(luaL_checknumber(L, i)); }
  static T Get(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TNUMBER ? static_cast<T>(lua_tonumber(L, i)) : T{};
  }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Type<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static bool Is(lua_State* L, int i) { return Type<U>::Is(L, i); }
  static T Check(lua_State* L, int i) { return static_cast<T>(Type<U>::Check(L, i)); }
  static T Get(lua_State* L, int i) { return static_cast<T>(Type<U>::Get(L, i)); }
  static void Push(lua_State* L, T v) {
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<U>(v)));
  }
};

template <>
struct Type<std::string> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Check(lua_State* L, int i) {
    size_t n = 0;
    const char* s = luaL_checklstring(L, i, &n);
    return std::string(s, n);
  }
  static std::string Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TSTRING && lua_type(L, i) != LUA_TNUMBER) return {};
    size_t n = 0;
    const char* s = lua_tolstring(L, i, &n);
    return std::string(s, n);
  }
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

// A view into the Lua string: valid while the value stays on the stack (the
// arguments of a bound operation do).
template <>
struct Type<std::string_view> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string_view Check(lua_State* L, int i) {
    size_t n = 0;
    const char* s = luaL_checklstring(L, i, &n);
    return {s, n};
  }
  static std::string_view Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TSTRING) return {};
    size_t n = 0;
    const char* s = lua_tolstring(L, i, &n);
    return {s, n};
  }
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Type<const char*> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static const char* Check(lua_State* L, int i) { return luaL_checkstring(L, i); }
  static const char* Get(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TSTRING ? lua_tostring(L, i) : nullptr;
  }
  static void Push(lua_State* L, const char* v) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
  }
};

template <size_t N>
struct Type<char[N]> {
  static void Push(lua_State* L, const char (&v)[N]) { lua_pushstring(L, v); }
};

// Byte arrays travel as Lua strings.
template <>
struct Type<std::vector<std::uint8_t>> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::vector<std::uint8_t> Check(lua_State* L, int i) {
    size_t n = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(luaL_checklstring(L, i, &n));
    return std::vector<std::uint8_t>(s, s + n);
  }
  static std::vector<std::uint8_t> Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TSTRING) return {};
    size_t n = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(lua_tolstring(L, i, &n));
    return std::vector<std::uint8_t>(s, s + n);
  }
  static void Push(lua_State* L, const std::vector<std::uint8_t>& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
};

// A view into the Lua string, as std::string_view.
template <>
struct Type<std::span<const std::uint8_t>> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::span<const std::uint8_t> Check(lua_State* L, int i) {
    size_t n = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(luaL_checklstring(L, i, &n));
    return {s, n};
  }
  static std::span<const std::uint8_t> Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TSTRING) return {};
    size_t n = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(lua_tolstring(L, i, &n));
    return {s, n};
  }
  static void Push(lua_State* L, std::span<const std::uint8_t> v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
};

namespace detail {

// Vectors, quaternions and colours: tables of named numbers.
template <class V, size_t N>
struct NumberTable {
  using Names = const char* const[N];
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  template <class Make>
  static V Read(lua_State* L, int i, const Names& names, const lua_Number (&fallback)[N],
                Make make) {
    i = AbsIndex(L, i);
    lua_Number n[N];
    for (size_t k = 0; k < N; ++k)
      n[k] = RawNumberField(L, i, names[k], static_cast<int>(k + 1), fallback[k]);
    return make(n);
  }
  static void Write(lua_State* L, const Names& names, const lua_Number (&n)[N]) {
    lua_createtable(L, 0, static_cast<int>(N));
    for (size_t k = 0; k < N; ++k) SetNumberField(L, names[k], n[k]);
  }
};

}  // namespace detail

template <>
struct Type<Vec2> {
  static constexpr const char* kNames[2] = {"x", "y"};
  using Table = detail::NumberTable<Vec2, 2>;
  static bool Is(lua_State* L, int i) { return Table::Is(L, i); }
  static Vec2 Get(lua_State* L, int i) {
    if (!Is(L, i)) return {};
    return Table::Read(L, i, kNames, {0, 0}, [](const lua_Number* n) {
      return Vec2(static_cast<float>(n[0]), static_cast<float>(n[1]));
    });
  }
  static Vec2 Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "Vector2");
    return Get(L, i);
  }
  static void Push(lua_State* L, const Vec2& v) { Table::Write(L, kNames, {v.x, v.y}); }
};

template <>
struct Type<Vec3> {
  static constexpr const char* kNames[3] = {"x", "y", "z"};
  using Table = detail::NumberTable<Vec3, 3>;
  static bool Is(lua_State* L, int i) { return Table::Is(L, i); }
  static Vec3 Get(lua_State* L, int i) {
    if (!Is(L, i)) return {};
    return Table::Read(L, i, kNames, {0, 0, 0}, [](const lua_Number* n) {
      return Vec3(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]));
    });
  }
  static Vec3 Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "Vector3");
    return Get(L, i);
  }
  static void Push(lua_State* L, const Vec3& v) { Table::Write(L, kNames, {v.x, v.y, v.z}); }
};

template <>
struct Type<Vec4> {
  static constexpr const char* kNames[4] = {"x", "y", "z", "w"};
  using Table = detail::NumberTable<Vec4, 4>;
  static bool Is(lua_State* L, int i) { return Table::Is(L, i); }
  static Vec4 Get(lua_State* L, int i) {
    if (!Is(L, i)) return {};
    return Table::Read(L, i, kNames, {0, 0, 0, 0}, [](const lua_Number* n) {
      return Vec4(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                  static_cast<float>(n[3]));
    });
  }
  static Vec4 Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "Vector4");
    return Get(L, i);
  }
  static void Push(lua_State* L, const Vec4& v) { Table::Write(L, kNames, {v.x, v.y, v.z, v.w}); }
};

template <>
struct Type<Quat> {
  static constexpr const char* kNames[4] = {"x", "y", "z", "w"};
  using Table = detail::NumberTable<Quat, 4>;
  static bool Is(lua_State* L, int i) { return Table::Is(L, i); }
  static Quat Get(lua_State* L, int i) {
    if (!Is(L, i)) return math::kIdentity;
    return Table::Read(L, i, kNames, {0, 0, 0, 1}, [](const lua_Number* n) {
      return Quat(static_cast<float>(n[3]), static_cast<float>(n[0]), static_cast<float>(n[1]),
                  static_cast<float>(n[2]));
    });
  }
  static Quat Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "Quaternion");
    return Get(L, i);
  }
  static void Push(lua_State* L, const Quat& q) { Table::Write(L, kNames, {q.x, q.y, q.z, q.w}); }
};

template <>
struct Type<Color> {
  static constexpr const char* kNames[4] = {"r", "g", "b", "a"};
  using Table = detail::NumberTable<Color, 4>;
  static bool Is(lua_State* L, int i) { return Table::Is(L, i); }
  static Color Get(lua_State* L, int i) {
    if (!Is(L, i)) return {};
    return Table::Read(L, i, kNames, {0, 0, 0, 1}, [](const lua_Number* n) {
      return Color{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                   static_cast<float>(n[3])};
    });
  }
  static Color Check(lua_State* L, int i) {
    if (!Is(L, i)) RaiseTypeError(L, i, "Color");
    return Get(L, i);
  }
  static void Push(lua_State* L, const Color& c) { Table::Write(L, kNames, {c.r, c.g, c.b, c.a}); }
};

template <class T>
struct Type<std::optional<T>> {
  static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua::Is<T>(L, i); }
  static std::optional<T> Check(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return std::optional<T>(lua::Check<T>(L, i));
  }
  static std::optional<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i) || !lua::Is<T>(L, i)) return std::nullopt;
    return std::optional<T>(lua::Get<T>(L, i));
  }
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v)
      lua::Push(L, *v);
    else
      lua_pushnil(L);
  }
};

// Array tables (1..n).
template <class T>
struct Type<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static std::vector<T> Check(lua_State* L, int i) {
    luaL_checktype(L, i, LUA_TTABLE);
    return Read(L, i, true);
  }
  static std::vector<T> Get(lua_State* L, int i) {
    return Is(L, i) ? Read(L, i, false) : std::vector<T>{};
  }
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (size_t k = 0; k < v.size(); ++k) {
      lua::Push(L, v[k]);
      lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
  }

 private:
  static std::vector<T> Read(lua_State* L, int i, bool check) {
    i = AbsIndex(L, i);
    int n = static_cast<int>(lua_objlen(L, i));
    std::vector<T> out;
    out.reserve(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      if (check)
        out.push_back(lua::Check<T>(L, -1));
      else
        out.push_back(lua::Get<T>(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
};

namespace detail {

template <class Map>
struct MapTable {
  using K = typename Map::key_type;
  using V = typename Map::mapped_type;
  static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static Map Check(lua_State* L, int i) {
    luaL_checktype(L, i, LUA_TTABLE);
    return Read(L, i, true);
  }
  static Map Get(lua_State* L, int i) { return Is(L, i) ? Read(L, i, false) : Map{}; }
  static void Push(lua_State* L, const Map& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
      lua::Push(L, k);
      lua::Push(L, v);
      lua_rawset(L, -3);
    }
  }
  static Map Read(lua_State* L, int i, bool check) {
    i = AbsIndex(L, i);
    Map out;
    lua_pushnil(L);
    while (lua_next(L, i)) {
      if (lua_type(L, -2) != LUA_TSTRING) {  // only string keys
        if (check) luaL_error(L, "table keys must be strings");
      } else if (check) {
        out.emplace(lua::Check<K>(L, -2), lua::Check<V>(L, -1));
      } else if (lua::Is<K>(L, -2) && lua::Is<V>(L, -1)) {
        out.emplace(lua::Get<K>(L, -2), lua::Get<V>(L, -1));
      }
      lua_pop(L, 1);
    }
    return out;
  }
};

}  // namespace detail

// String keys are read without converting numbers in place (which would break lua_next).
template <class V>
struct Type<std::map<std::string, V>> : detail::MapTable<std::map<std::string, V>> {};
template <class V>
struct Type<std::map<std::string, V, std::less<>>>
    : detail::MapTable<std::map<std::string, V, std::less<>>> {};
template <class V>
struct Type<std::unordered_map<std::string, V>>
    : detail::MapTable<std::unordered_map<std::string, V>> {};

}  // namespace gh::lua
