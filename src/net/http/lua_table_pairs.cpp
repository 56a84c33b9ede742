/*
 * Reads a Lua table into string pairs or a map through one shared traversal that leaves the Lua
 * stack as it found it. Entries whose key or value is not a string, number or boolean are skipped
 * silently.
 */
#include "net/http/lua_table_pairs.h"

#include <optional>
#include <string>

#include "platform/lua/lua_api.h"

namespace Game {

namespace {

// The text of the value at `index`, without changing it (lua_tolstring
// would turn a number key into a string in place and break lua_next).
std::optional<std::string> TextOf(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING: {
      size_t length = 0;
      const char* s = lua_tolstring(L, index, &length);
      return std::string(s, length);
    }
    case LUA_TNUMBER: {
      // The conversion works on a pushed copy, so the key that lua_next needs keeps its type.
      lua_pushvalue(L, index);
      size_t length = 0;
      const char* s = lua_tolstring(L, -1, &length);
      std::string text(s, length);
      lua_pop(L, 1);
      return text;
    }
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    default:
      return std::nullopt;
  }
}

template <class F>
void ForEachEntry(const gh::lua::TableRef& table, F&& add) {
  lua_State* L = table.L();
  if (!L) return;
  const int top = lua_gettop(L);
  table.Push(L);
  // An absolute index, still valid while keys and values are pushed above the table.
  const int t = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, t) != 0) {
    auto key = TextOf(L, -2);
    auto value = TextOf(L, -1);
    if (key && value) add(std::move(*key), std::move(*value));
    // Drops the value but leaves the key, from which lua_next continues.
    lua_pop(L, 1);
  }
  lua_settop(L, top);
}

}  // namespace

StringPairs LuaTableToPairs(const gh::lua::TableRef& table) {
  StringPairs pairs;
  ForEachEntry(table, [&](std::string key, std::string value) {
    pairs.emplace_back(std::move(key), std::move(value));
  });
  return pairs;
}

// Keys 1 and "1" both become "1": the pair list keeps both entries, while here the one visited
// later replaces the other.
StringMap LuaTableToMap(const gh::lua::TableRef& table) {
  StringMap map;
  ForEachEntry(table,
               [&](const std::string& key, const std::string& value) { map.Set(key, value); });
  return map;
}

}  // namespace Game
