#include "platform/lua/state.h"

#include <stdexcept>

namespace gh::lua {
namespace {

int Traceback(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (!message) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) return 1;
    message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  lua_getglobal(L, "debug");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_pushstring(L, message);
    return 1;
  }
  lua_getfield(L, -1, "traceback");
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 2);
    lua_pushstring(L, message);
    return 1;
  }
  lua_pushstring(L, message);
  lua_pushinteger(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

}  // namespace

State::State() : L_(luaL_newstate()), alive_(std::make_shared<bool>(true)) {
  if (!L_) throw std::runtime_error("cannot create a Lua state (out of memory)");
  luaL_openlibs(L_);
}

State::~State() {
  *alive_ = false;
  lua_close(L_);
}

void State::AddPackagePath(std::string_view dir) {
  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "path");
  std::string path(dir);
  path += "/?.lua;";
  path += dir;
  path += "/?/init.lua;";
  if (const char* old = lua_tostring(L_, -1)) path += old;
  lua_pop(L_, 1);
  lua_pushlstring(L_, path.data(), path.size());
  lua_setfield(L_, -2, "path");
  lua_pop(L_, 1);
}

bool State::ProtectedCall(int nargs, int nresults, std::string& error) {
  int base = lua_gettop(L_) - nargs;
  lua_pushcfunction(L_, Traceback);
  lua_insert(L_, base);
  int status = lua_pcall(L_, nargs, nresults, base);
  lua_remove(L_, base);
  if (status != 0) {
    const char* text = lua_tostring(L_, -1);
    error = text ? text : "(error without message)";
    lua_pop(L_, 1);
    return false;
  }
  return true;
}

bool State::DoFile(const std::string& path, std::string& error) {
  if (luaL_loadfile(L_, path.c_str()) != 0) {
    const char* text = lua_tostring(L_, -1);
    error = text ? text : "cannot load " + path;
    lua_pop(L_, 1);
    return false;
  }
  return ProtectedCall(0, 0, error);
}

bool State::DoString(std::string_view chunk, std::string_view chunkName, std::string& error) {
  std::string name(chunkName);
  if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), name.c_str()) != 0) {
    const char* text = lua_tostring(L_, -1);
    error = text ? text : "cannot load chunk";
    lua_pop(L_, 1);
    return false;
  }
  return ProtectedCall(0, 0, error);
}

bool State::CallGlobal(const std::string& name, std::string& error) {
  error.clear();
  lua_getglobal(L_, name.c_str());
  if (!lua_isfunction(L_, -1)) {
    lua_pop(L_, 1);
    return false;
  }
  return ProtectedCall(0, 0, error);
}

}  // namespace gh::lua
