#pragma once
// A fresh Lua state per test, with helpers to run chunks and read results.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/log/logger.h"
#include "platform/lua/bind.h"

namespace gh::lua::testing {

using ::testing::EndsWith;
using ::testing::HasSubstr;

class LuaTest : public ::testing::Test {
 protected:
  // Runs a chunk; a Lua error fails the test.
  void Run(std::string_view code) {
    std::string error;
    EXPECT_TRUE(state_.DoString(code, "test", error)) << error;
  }

  // The message of the error that `code` raises (tested through pcall, so
  // it is the error value itself, without a traceback).
  std::string ErrorOf(std::string_view code) {
    std::string chunk = "local ok, e = pcall(function() " + std::string(code) +
                        " end) if ok then return '<no error>' end return tostring(e)";
    return Eval<std::string>(chunk, false);
  }

  // The value of a Lua expression.
  template <class T>
  T Eval(std::string_view expression, bool addReturn = true) {
    GH_LUA_STACK_CHECK(L, 0);
    std::string chunk = addReturn ? "return " + std::string(expression) : std::string(expression);
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "eval") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
      ADD_FAILURE() << lua_tostring(L, -1);
      lua_pop(L, 1);
      return T{};
    }
    T value = Get<T>(L, -1);
    lua_pop(L, 1);
    return value;
  }

  LogCapture log_;
  State state_;
  lua_State* L = state_.L();
};

}  // namespace gh::lua::testing
