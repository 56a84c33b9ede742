#pragma once
// Lua tables as string pairs: request data and extra headers that scripts
// pass. Entries come in the table's traversal order. Keys and values that are
// strings are taken as they are, numbers in Lua's text form, booleans as
// "true" or "false"; entries with any other key or value (tables,
// functions, userdata) are left out.
#include "net/http/string_map.h"
#include "platform/lua/ref.h"

namespace Game {

// Nothing for an empty or released handle.
StringPairs LuaTableToPairs(const gh::lua::TableRef& table);
// The same as a map; a later entry whose key text repeats an earlier one
// replaces its value.
StringMap LuaTableToMap(const gh::lua::TableRef& table);

}  // namespace Game
