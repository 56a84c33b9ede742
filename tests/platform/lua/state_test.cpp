// The state itself: libraries of both flavours, chunks, globals and modules.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/lua/lua_fixture.h"

namespace gh::lua {
namespace {

using testing::HasSubstr;
using testing::LuaTest;

TEST_F(LuaTest, BothFlavoursOfferTheSameBitLibrary) {
  EXPECT_EQ(Eval<int>("bit.band(0xff, 0x0f)"), 15);
  // Results are signed 32-bit numbers, so all bits set reads as -1.
  EXPECT_EQ(Eval<int>("bit.tobit(0xffffffff)"), -1);
  // Both shifts give 16.
  EXPECT_EQ(Eval<int>("bit.lshift(1, 4) + bit.rshift(256, 4)"), 32);
  EXPECT_EQ(Eval<std::string>("bit.tohex(255)"), "000000ff");
  EXPECT_EQ(Eval<std::string>("_VERSION"), "Lua 5.1");
}

TEST_F(LuaTest, ChunksAndGlobalCallsReportErrorsWithATraceback) {
  std::string error;
  EXPECT_FALSE(state_.DoString("error('broken')", "chunk", error));
  // Lua shows the chunk name as [string "chunk"], hence the quote and bracket before the line
  // number.
  EXPECT_THAT(error, HasSubstr("chunk\"]:1: broken"));
  EXPECT_THAT(error, HasSubstr("stack traceback"));
  // This chunk fails while it is being compiled, so none of it runs.
  EXPECT_FALSE(state_.DoString("x = = 1", "chunk", error));
  EXPECT_THAT(error, HasSubstr("unexpected symbol"));
  EXPECT_FALSE(state_.CallGlobal("missing", error));
  // `error` still held the syntax message. A missing function clears it, which lets a caller tell
  // "not defined" from "failed".
  EXPECT_TRUE(error.empty());
  Run("function main() ran = true end");
  EXPECT_TRUE(state_.CallGlobal("main", error));
  EXPECT_TRUE(Eval<bool>("ran"));
  // Without an error argument the message goes to the log.
  EXPECT_FALSE(state_.DoString("error('logged')"));
  EXPECT_EQ(log_.Count(LogLevel::Error, "logged", "Lua"), 1u);
}

TEST_F(LuaTest, ModulesAreFoundOnTheAddedPackagePath) {
  auto dir =
      std::filesystem::temp_directory_path() / ("gh_lua_path_" + std::to_string(state_.Serial()));
  std::filesystem::create_directories(dir / "pkg");
  // The temporary stream closes at the end of the statement, so the file is complete before
  // require reads it.
  std::ofstream(dir / "greeting.lua") << "return {text = 'hi'}";
  // Found as pkg/init.lua, so the added path has to cover packages as well as single files.
  std::ofstream(dir / "pkg" / "init.lua") << "return {text = 'pkg'}";
  state_.AddPackagePath(dir.string());
  EXPECT_EQ(Eval<std::string>("require('greeting').text .. require('pkg').text"), "hipkg");
  std::filesystem::remove_all(dir);
}

TEST(LuaStateTest, EachStateHasItsOwnSerialAndToken) {
  State a;
  State b;
  EXPECT_NE(a.Serial(), b.Serial());
  std::shared_ptr<StateToken> token = a.AliveToken();
  EXPECT_TRUE(token->alive);
  {
    State c;
    // The token is shared and outlives `c`, so its flag can still be read after the state is
    // destroyed.
    token = c.AliveToken();
  }
  EXPECT_FALSE(token->alive);
}

}  // namespace
}  // namespace gh::lua
