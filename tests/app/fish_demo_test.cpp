// The fish demo end to end: the real runner plays the sample tank driven by
// its script, and every hook of fish, bullets and guns reaches the script.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/process.h"

namespace {

using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(FishDemo, PlaysTheTankAndHearsEveryHook) {
  TempDir patch, data;
  const fs::path sample = fs::path(GAMEHOST_SOURCE_DIR) / "examples/patch";
  fs::copy(sample / "templates", patch.path() / "templates", fs::copy_options::recursive);
  fs::copy_file(sample / "fish_demo.lua", patch.path() / "fish_demo.lua");
  patch.Write("main.lua",
              "function main()\n"
              "  require('fish_demo').run(function() Engine.Application.Quit(0) end)\n"
              "end\n");
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--fast", "--frames", "6000"}, 120s,
                      {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  // An error that is only logged need not change the exit code, so stderr is searched as well.
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;

  std::map<std::string, int> hooks;
  bool done = false, locked = false, clicked = false, died = false;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // The prefix is 11 characters long, so substr(11) leaves the name and the count: "fish: hook
    // fish.OnLock 3" gives "fish.OnLock" and 3. If a hook is reported more than once, the last
    // count wins.
    if (line.rfind("fish: hook ", 0) == 0) {
      std::istringstream fields(line.substr(11));
      std::string name;
      int count = 0;
      fields >> name >> count;
      hooks[name] = count;
    }
    done |= line == "fish: done";
    locked |= line == "fish: locked the big fish";
    clicked |= line == "fish: click lock true";
    // Only the start of this line is matched, so text after it may vary; the three flags above
    // need the whole line to be equal.
    died |= line.rfind("fish: a fish died", 0) == 0;
  }
  // A demo that stopped early may not have reported its counts, so the test ends here rather than
  // compare partial numbers.
  ASSERT_TRUE(done) << r.out << r.err;
  EXPECT_TRUE(locked);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(died);
  // The size is checked before the lookups below, because operator[] on a map inserts a zero for a
  // name that is not there.
  ASSERT_EQ(hooks.size(), 13u) << r.out;
  for (const auto& [name, count] : hooks) EXPECT_GE(count, 1) << name;
  // Everything that came out went back: every set-up has its removal.
  EXPECT_EQ(hooks["fish.OnSetUp"], hooks["fish.OnRemove"]);
  EXPECT_EQ(hooks["bullet.OnSetUp"], hooks["bullet.OnRemove"]);
  EXPECT_EQ(hooks["gun.OnSetUp"], hooks["gun.OnRemove"]);
  EXPECT_EQ(hooks["fish.OnLock"], hooks["fish.OnUnlock"]);
  // Each shot must set up exactly one bullet, so the two totals agree.
  EXPECT_EQ(hooks["bullet.OnSetUp"], hooks["gun.OnShoot"]);
}

}  // namespace
