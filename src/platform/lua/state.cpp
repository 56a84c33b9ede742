/*
 * Creates a Lua state, prepares it for the host, runs code in it and closes it. File, chunk and
 * global-function calls all leave one function on the Lua stack and hand it to ProtectedCall,
 * which adds the traceback handler and turns a failure into error text. A shared token carries
 * what handles and calls need: the main thread, the handler's registry reference and the alive
 * flag. The constructor must store the handler before any protected call runs, and teardown must
 * keep the context valid until lua_close returns.
 */
#include "platform/lua/state.h"

#include <atomic>
#include <stdexcept>

#include "platform/log/logger.h"
#include "platform/lua/context.h"
#include "platform/lua/debug_library.h"
#include "platform/lua/globals.h"
#include "platform/lua/nesting.h"

#if GAMEHOST_LUA_HAS_BITOP
extern "C" int luaopen_bit(lua_State* L);
#endif

namespace gh::lua {
namespace {

std::atomic<std::uint64_t> nextSerial{1};

// The message handler of every protected call the host makes: the message
// with a traceback (debug.traceback as it was when the state opened).
int Traceback(lua_State* L) {
  // A non-string error object with a usable __tostring is returned as that text, without a
  // traceback. Otherwise a line naming its type replaces it and goes on to get the traceback.
  if (!lua_isstring(L, 1)) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) return 1;
    lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    lua_replace(L, 1);
  }
  if (!lua_isfunction(L, lua_upvalueindex(1))) {
    lua_settop(L, 1);
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  // Level 1 would be this handler itself, so the trace starts at level 2, its caller.
  lua_pushinteger(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

}  // namespace

State::State() : L_(luaL_newstate()), token_(std::make_shared<StateToken>()) {
  if (!L_) throw std::runtime_error("cannot create a Lua state (out of memory)");
  // The allocator's data pointer tells states apart cheaply from any of
  // their threads (object handles, object.h). LuaJIT's is its own heap; the
  // reference interpreter's is null and unused by its allocator, so it gets
  // this state's token.
  void* allocatorData = nullptr;
  lua_Alloc allocator = lua_getallocf(L_, &allocatorData);
  if (!allocatorData) lua_setallocf(L_, allocator, token_.get());
  token_->L = L_;
  token_->serial = nextSerial.fetch_add(1);
  try {
    context_ = std::make_unique<Context>(L_, token_);
    token_->context = context_.get();
    luaL_openlibs(L_);
#if GAMEHOST_LUA_HAS_BITOP
    lua_pushcfunction(L_, luaopen_bit);
    lua_call(L_, 0, 0);
#endif
    // debug.traceback is captured as an upvalue before RestrictDebugLibrary runs, so the handler
    // does not depend on what scripts can reach afterwards.
    GetGlobalRaw(L_, "debug");
    if (lua_istable(L_, -1))
      lua_getfield(L_, -1, "traceback");
    else
      lua_pushnil(L_);
    lua_pushcclosure(L_, Traceback, 1);
    token_->traceback = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_pop(L_, 1);
    RestrictDebugLibrary(L_);
    BoundCoroutineNesting(L_);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the Lua state has to be closed
    // here.
    token_->alive = false;
    lua_close(L_);
    throw;
  }
}

State::~State() {
  context_->RunCloseHooks();
  context_->ForgetHandles();
  token_->alive = false;
  lua_close(L_);
  // Cleared only after lua_close, so finalizers that go through the token still find a live
  // context.
  token_->context = nullptr;
  context_.reset();
}

void State::AddPackagePath(std::string_view dir) {
  GetGlobalRaw(L_, "package");
  if (!lua_istable(L_, -1)) {
    lua_pop(L_, 1);
    return;
  }
  lua_getfield(L_, -1, "path");
  // For "mods" the new path begins "mods/?.lua;mods/?/init.lua;", so the directory added last is
  // searched first.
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
  // This is the function's absolute index: with two arguments and a top of 3 it is 1. The handler
  // goes in there and shifts the function to 2, then stays below the results until it is removed.
  int base = lua_gettop(L_) - nargs;
  lua_rawgeti(L_, LUA_REGISTRYINDEX, token_->traceback);
  lua_insert(L_, base);
  int status = 0;
  {
    WatchedCall watched(token_->watch);
    status = lua_pcall(L_, nargs, nresults, base);
  }
  lua_remove(L_, base);
  if (status != 0) {
    // The text is copied before the pop, since Lua may collect the string once it leaves the
    // stack.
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
  // A string_view need not end in a null character, which luaL_loadbuffer expects of the name.
  std::string name(chunkName);
  if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), name.c_str()) != 0) {
    const char* text = lua_tostring(L_, -1);
    error = text ? text : "cannot load chunk";
    lua_pop(L_, 1);
    return false;
  }
  return ProtectedCall(0, 0, error);
}

bool State::DoString(std::string_view chunk, std::string_view chunkName) {
  std::string error;
  if (DoString(chunk, chunkName, error)) return true;
  context_->logger().Error("{0}", error);
  return false;
}

bool State::CallGlobal(const std::string& name, std::string& error) {
  error.clear();
  GetGlobalRaw(L_, name);
  // A table with a __call metamethod counts as absent too.
  if (!lua_isfunction(L_, -1)) {
    lua_pop(L_, 1);
    return false;
  }
  return ProtectedCall(0, 0, error);
}

}  // namespace gh::lua
