#pragma once
// The Lua 5.1 C API of the flavour this build links. LuaJIT exports C
// symbols; the reference interpreter is linked in its C++ build (so lua_error
// unwinds C++ frames), whose symbols are C++ ones.
#if GAMEHOST_LUA_IS_CXX
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#else
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif
