// The runner end to end: the real gamehost binary on patch folders.
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

gh::test::ProcessResult Gamehost(std::vector<std::string> args, const TempDir& data) {
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args, 60s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
}

TEST(Runner, SamplePatchShowsStartSequenceThenScriptOutput) {
  TempDir data;
  auto r = Gamehost({"run", std::string(GAMEHOST_SOURCE_DIR) + "/examples/patch", "--frames", "120", "--fast"},
                    data);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Host plug-ins interleave with the framework's own, in ascending start order.
  const char* order[] = {"LanguageModule", "GameInit", "ResourceInit", "GameUIPrepare", "PatchUpdate",
                         "start plug-in Game ", "UIToLua", "LuaState"};
  size_t at = 0;
  for (const char* name : order) {
    size_t found = r.err.find(name, at);
    ASSERT_NE(found, std::string::npos) << name << " missing or out of order in:\n" << r.err;
    at = found;
  }
  EXPECT_NE(r.out.find("sample patch"), std::string::npos) << r.out;
}

TEST(Runner, ScriptPrintsAndQuitsWithItsCode) {
  TempDir patch, data;
  patch.Write("main.lua", "function main() print('hello from lua') Engine.Application.Quit(3) end\n");
  auto r = Gamehost({"run", patch.path().string(), "--fast"}, data);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(r.out, "hello from lua\n");
}

TEST(Runner, FrameLimitEndsARunThatNeverQuits) {
  TempDir patch, data;
  patch.Write("main.lua", "function main() end\n");
  auto r = Gamehost({"run", patch.path().string(), "--frames", "30", "--fast"}, data);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("stopped after 30 frames"), std::string::npos) << r.err;
}

struct BadInput {
  const char* name;
  const char* mainLua;     // null: no main.lua at all
  const char* configJson;  // null: none
  const char* expected;    // part of the one-line error
};

class RunnerBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(RunnerBadInput, EndsWithOneLineErrorAndNonZeroExit) {
  const BadInput& c = GetParam();
  TempDir patch, data;
  if (c.mainLua) patch.Write("main.lua", c.mainLua);
  if (c.configJson) patch.Write("config.json", c.configJson);
  auto r = Gamehost({"run", patch.path().string(), "--fast", "--frames", "10", "--log-level", "off"}, data);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerBadInput,
    testing::Values(BadInput{"NoMain", nullptr, nullptr, "has no main.lua"},
                    BadInput{"SyntaxError", "function main(", nullptr, "gamehost: error: cannot start"},
                    BadInput{"MainRaises", "function main() error('boom') end", nullptr, "boom"},
                    BadInput{"BrokenConfig", "function main() end", "{not json", "not valid JSON"},
                    BadInput{"ConfigNotObject", "function main() end", "[1,2]", "must be a JSON object"}),
    [](const auto& info) { return info.param.name; });

TEST(Runner, MissingPatchDirectory) {
  TempDir data;
  auto r = Gamehost({"run", "/nonexistent/patch"}, data);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("does not exist"), std::string::npos);
}

}  // namespace
