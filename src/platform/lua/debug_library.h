#pragma once
// The debug library as scripts get it: everything scripts use to inspect
// their own code (traceback, getinfo, locals and upvalues of Lua functions,
// hooks, metatables of their own values) works as in Lua, but nothing in it
// reaches the host's internals, which live outside the language's rules:
//   - getregistry is absent (the registry holds the binding layer's state);
//   - getmetatable answers a protected metatable's __metatable field, as the
//     base getmetatable does, and setmetatable refuses to replace one (host
//     objects and class tables have protected metatables);
//   - getupvalue and setupvalue see no upvalues in C functions;
//   - getlocal and setlocal see no locals in C frames;
//   - getfenv and setfenv of a host object read and set its peer, as
//     gh.getpeer and gh.setpeer do.
#include "platform/lua/lua_api.h"

namespace gh::lua {

// Replaces the functions above in the global `debug` table (if any).
void RestrictDebugLibrary(lua_State* L);

}  // namespace gh::lua
