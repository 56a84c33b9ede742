// Scripts that misbehave, run through the real runner: endless loops, a
// strict _G, absurd time scales, huge error messages. Each must leave the
// runner in charge: frames keep coming or the run ends with one clear line.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace {

using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

gh::test::ProcessResult Gamehost(const TempDir& patch, std::vector<std::string> options) {
  static const TempDir data;
  std::vector<std::string> args = {GAMEHOST_EXE, "run", patch.path().string()};
  args.insert(args.end(), options.begin(), options.end());
  return RunProcess(args, 90s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
}

std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

struct Loop {
  const char* name;
  const char* body;
};

void PrintTo(const Loop& loop, std::ostream* out) {
  *out << loop.name;
}

class EndlessMain : public testing::TestWithParam<Loop> {};

// An endless main() is ended, by the hook where it reaches the loop and by
// the watchdog's last resort where it does not (a loop LuaJIT compiled):
// either way the start-up fails with one line instead of running for ever.
TEST_P(EndlessMain, FailsTheStartUp) {
  TempDir patch;
  patch.Write("main.lua", std::string("function main()\n") + GetParam().body + "\nend\n");
  auto r = Gamehost(patch, {"--fast", "--frames", "10", "--script-timeout", "1"});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  std::string last = LastLine(r.err);
  EXPECT_EQ(last.rfind("gamehost: error: ", 0), 0u) << r.err;
  EXPECT_NE(last.find("script call ran longer than 1 s"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, EndlessMain,
    testing::Values(
        Loop{"Empty", "while true do end"},
        Loop{"CallingTheHost", "while true do local f = Engine.Time.frameCount end"},
        Loop{"CatchingTheError",
             "while true do pcall(function() while true do local f = Engine.Time.frameCount end "
             "end) end"},
        Loop{"InACoroutine",
             "coroutine.wrap(function() while true do local f = Engine.Time.frameCount end end)()"},
        Loop{"Recursing",
             "local function f(n) local t = Engine.Time.frameCount return f(n + 1) end f(1)"}),
    [](const auto& info) { return info.param.name; });

// An endless callback is ended with an error that names it, and the frames
// go on: the next answer still reaches the script.
TEST(ScriptLimits, EndlessCallbackIsEndedAndFramesGoOn) {
  TempDir patch;
  patch.Write("main.lua", R"(
function main()
  local answers = 0
  local function answer(text)
    answers = answers + 1
    if answers == 1 then
      while true do local f = Engine.Time.frameCount end
    end
    print("next answer")
    Engine.Application.Quit(0)
  end
  Game.GameHttpLua.Get("/Beforelogin/languageInit", nil, answer, nil, nil, 10)
  Game.GameHttpLua.Get("/Beforelogin/languageInit", nil, answer, nil, nil, 10)
end
)");
  auto r = Gamehost(patch, {"--fast", "--script-timeout", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "next answer\n");
  EXPECT_NE(r.err.find("script call ran longer than 1 s (--script-timeout), ended by the watchdog"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("stack traceback"), std::string::npos) << r.err;
}

// A routine resumed by the frame loop is watched like a callback: its
// endless loop is ended with an error and the other routines go on.
TEST(ScriptLimits, EndlessRoutineIsEndedAndFramesGoOn) {
  TempDir patch;
  patch.Write("main.lua", R"(
local R = Engine.Routine
function main()
  R.Start(function()
    R.WaitForSeconds(0.1)
    while true do local f = Engine.Time.frameCount end
  end)
  R.Start(function()
    R.WaitForSeconds(0.5)
    print("frames go on")
    Engine.Application.Quit(0)
  end)
end
)");
  auto r = Gamehost(patch, {"--fast", "--script-timeout", "1"});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "frames go on\n");
  EXPECT_NE(r.err.find("script call ran longer than 1 s (--script-timeout), ended by the watchdog"),
            std::string::npos)
      << r.err;
}

// With no bound on single calls, a paced run's time limit still ends a call
// that holds the frame.
TEST(ScriptLimits, TimeLimitEndsACallInProgress) {
  TempDir patch;
  patch.Write("main.lua", R"(
function main()
  Game.GameHttpLua.Get("/Beforelogin/languageInit", nil, function()
    print("stuck")
    while true do local f = Engine.Time.frameCount end
  end, nil, nil, 10)
end
)");
  auto r = Gamehost(patch, {"--seconds", "2", "--script-timeout", "0"});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "stuck\n");
  EXPECT_NE(r.err.find("was still running when the run's time limit (--seconds 2) was over"),
            std::string::npos)
      << r.err;
}

// A strict _G that raises on unknown names reaches none of the host's own
// reads and writes of globals: main() runs and finds what the host set.
TEST(ScriptLimits, StrictGlobalsDoNotStopTheStartUp) {
  TempDir patch;
  patch.Write("main.lua", R"(
local declared = {}
setmetatable(_G, {
  __index = function(_, k) if not declared[k] then error("undefined global " .. tostring(k), 2) end end,
  __newindex = function(t, k, v)
    local what = debug.getinfo(2, "S").what
    if not declared[k] and what ~= "main" and what ~= "C" then error("undeclared global " .. tostring(k), 2) end
    declared[k] = true
    rawset(t, k, v)
  end,
})
function main()
  print("mode " .. tostring(rawget(_G, "BILLIARDS_MODE")) .. ", devserver " .. type(rawget(_G, "DEVSERVER")))
  Engine.Application.Quit(0)
end
)");
  auto r = Gamehost(patch, {"--fast", "--frames", "60"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "mode true, devserver table\n") << r.err;
}

TEST(ScriptLimits, StartUpFailsWhenMainIsNotAFunction) {
  TempDir patch;
  patch.Write("main.lua", "main = 42\n");
  auto r = Gamehost(patch, {"--fast", "--frames", "10"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(LastLine(r.err).find("main is a number, not a function"), std::string::npos) << r.err;
}

// Absurd time scales are refused; the largest one allowed still gives every
// frame a bounded amount of game time, so frames keep coming.
TEST(ScriptLimits, TimeScaleIsBounded) {
  TempDir patch;
  patch.Write("main.lua", R"(
function main()
  local absurd = {{"1e8", 1e8}, {"1e30", 1e30}, {"inf", 1/0}, {"-1", -1}, {"nan", 0/0}}
  for _, case in ipairs(absurd) do
    local ok, e = pcall(function() Engine.Time.timeScale = case[2] end)
    print(case[1] .. " refused " .. tostring(not ok and e:find("from 0 to 100") ~= nil))
  end
  Engine.Time.timeScale = 100
  local start, first = Engine.Time.time, Engine.Time.frameCount
  Game.Events.AddGlobalEventListener("lua_stop", function()
    local frames = Engine.Time.frameCount - first
    print("bounded " .. tostring(Engine.Time.time - start <= frames / 3 + 1e-3) .. " scale " .. Engine.Time.timeScale)
  end)
end
)");
  auto r = Gamehost(patch, {"--fast", "--frames", "60"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "1e8 refused true\n1e30 refused true\ninf refused true\n-1 refused true\nnan refused true\n"
      "bounded true scale 100\n")
      << r.err;
}

// Long values are cut in log lines, with their length shown.
TEST(ScriptLimits, HugeErrorMessagesAreCutInTheLog) {
  TempDir patch;
  patch.Write("main.lua", R"(
function main()
  local huge = string.rep("x", 10 * 1024 * 1024)
  for i = 1, 3 do
    Game.GameHttpLua.Get("/Beforelogin/languageInit", nil, function() error(huge) end, nil, nil, 10)
  end
  Game.GameHttpLua.Get("/Beforelogin/languageInit", nil, function() Engine.Application.Quit(0) end, nil, nil, 10)
end
)");
  // On the real clock: the answers come in real time, so a count of fast frames could run out
  // before them on a loaded machine. The script quits after the fourth, long before the limit.
  auto r = Gamehost(patch, {"--seconds", "60"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_LT(r.err.size(), 64u * 1024) << r.err.substr(0, 2000);
  EXPECT_NE(r.err.find("bytes in all"), std::string::npos) << r.err.substr(0, 2000);
}

}  // namespace
