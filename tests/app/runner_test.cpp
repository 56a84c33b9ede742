// The runner end to end: the real gamehost binary on patch folders.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "support/http_test_server.h"
#include "support/process.h"

namespace {

using gh::test::HttpRecord;
using gh::test::HttpReply;
using gh::test::HttpTestServer;
using gh::test::RunProcess;
using gh::test::SignalStep;
using gh::test::TempDir;
using namespace std::chrono_literals;

// Runs the real binary with at most 60 seconds. The data folder comes from the caller, so several
// runs can share one and see what an earlier run stored; the stop signal test relies on that.
gh::test::ProcessResult Gamehost(std::vector<std::string> args, const TempDir& data,
                                 const std::vector<SignalStep>& signals = {}) {
  // The program itself has to be the first element. args is a copy, so the caller's list is
  // unchanged.
  args.insert(args.begin(), GAMEHOST_EXE);
  return RunProcess(args, 60s, {"GAMEHOST_DATA_DIR=" + data.path().string()}, signals);
}

// Splits at line breaks without an empty entry for the final one: "a\nb\n" gives two lines and an
// empty text gives none. An empty line in the middle is kept, so a stray blank line in the output
// still counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack a line break; it then runs to the end of the text, and the step below
    // moves past the end and stops the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". part must not be empty, since
// the search would then stay at the same position for ever.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++n;
  return n;
}

TEST(Runner, SamplePatchShowsStartSequenceThenScriptOutput) {
  TempDir data;
  auto r = Gamehost(
      {"run", std::string(GAMEHOST_SOURCE_DIR) + "/examples/patch", "--frames", "120", "--fast"},
      data);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Host plug-ins interleave with the framework's own, in ascending start order.
  const char* order[] = {"LanguageModule", "GameInit",    "ResourceInit",
                         "GameUIPrepare",  "PatchUpdate", "start plug-in Game ",
                         "UIToLua",        "LuaState"};
  // Each search starts where the previous name was found, so a name that appears only earlier
  // counts as missing. The space at the end of "start plug-in Game " keeps it from matching a
  // longer name such as GameInit.
  size_t at = 0;
  for (const char* name : order) {
    size_t found = r.err.find(name, at);
    // Has to stop the test here: going on with npos as the start would make all later names fail
    // too.
    ASSERT_NE(found, std::string::npos) << name << " missing or out of order in:\n" << r.err;
    at = found;
  }
  EXPECT_NE(r.out.find("sample patch"), std::string::npos) << r.out;
}

TEST(Runner, ScriptPrintsAndQuitsWithItsCode) {
  TempDir patch, data;
  patch.Write("main.lua",
              "function main() print('hello from lua') Engine.Application.Quit(3) end\n");
  auto r = Gamehost({"run", patch.path().string(), "--fast"}, data);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  // Compares the whole stream, so it also proves that log lines do not go to stdout.
  EXPECT_EQ(r.out, "hello from lua\n");
}

TEST(Runner, PatchFolderMayBeNamedLikeASubcommand) {
  TempDir work, data;
  for (const char* name : {"patch", "run"}) {
    work.Write(std::string(name) + "/main.lua",
               "function main() print('ran') Engine.Application.Quit(0) end\n");
    // sh hands the arguments after the script on as $0, $1 and $2: the work folder, the binary and
    // the folder's bare name. The cd makes that bare name a valid relative path, which is what
    // could be confused with a subcommand. exec replaces the shell, so the exit code and the time
    // limit apply to gamehost itself.
    auto r = RunProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" run \"$2\" --fast --frames 5",
                         work.path().string(), GAMEHOST_EXE, name},
                        60s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, "ran\n") << name;
  }
}

TEST(Runner, FrameLimitEndsARunThatNeverQuits) {
  TempDir patch, data;
  patch.Write("main.lua", "function main() end\n");
  auto r = Gamehost({"run", patch.path().string(), "--frames", "30", "--fast"}, data);
  // Reaching the limit counts as a normal end, unlike a failed start.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("stopped after 30 frames"), std::string::npos) << r.err;
}

// One broken patch folder. A null member means that the file is not written, which differs from an
// empty file; with both null the folder stays empty.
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
  // The log is off, so the expected text has to come from the runner's closing error and not from
  // a log record. The frame limit ends a run that wrongly accepts the input.
  auto r = Gamehost(
      {"run", patch.path().string(), "--fast", "--frames", "10", "--log-level", "off"}, data);
  EXPECT_NE(r.exitCode, 0);
  // A process stopped for taking too long may also have a non-zero exit code, so a hang is ruled
  // out separately.
  EXPECT_FALSE(r.timedOut);
  EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerBadInput,
    testing::Values(
        BadInput{"NoMain", nullptr, nullptr, "has no main.lua"},
        BadInput{"SyntaxError", "function main(", nullptr, "gamehost: error: cannot start"},
        BadInput{"MainRaises", "function main() error('boom') end", nullptr, "boom"},
        BadInput{"BrokenConfig", "function main() end", "{not json", "not valid JSON"},
        BadInput{"ConfigNotObject", "function main() end", "[1,2]", "must be a JSON object"}),
    [](const auto& info) { return info.param.name; });

TEST(Runner, MissingPatchDirectory) {
  TempDir data;
  // The folder is checked without any patch being written. The exit code is the same 2 that
  // mistakes on the command line give.
  auto r = Gamehost({"run", "/nonexistent/patch"}, data);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("does not exist"), std::string::npos);
}

}  // namespace

namespace {

// One wrong command line. The patch folder is valid in all rows, so the error can come only from
// args.
struct Usage {
  const char* name;
  std::vector<std::string> args;  // after "run PATCH"
  const char* expected;
};

// gtest finds this by argument type and uses it to show the parameter. Without it, it would dump
// the bytes of the struct, including pointers that may differ from run to run.
void PrintTo(const Usage& usage, std::ostream* out) {
  *out << usage.name;
}

class RunnerUsage : public testing::TestWithParam<Usage> {};

// Every mistake on the command line: one line, exit code 2, nothing started.
TEST_P(RunnerUsage, IsOneLineWithExitCodeTwo) {
  const Usage& c = GetParam();
  TempDir patch, data;
  // The script would print if it were started, so the empty stdout checked below proves that it
  // was not.
  patch.Write("main.lua", "function main() print('ran') end\n");
  std::vector<std::string> args = {"run", patch.path().string()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  auto r = Gamehost(args, data);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  // Counting lines also catches usage text or log output around the error.
  ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
  // rfind with position 0 tries the start of the text only, so this means "begins with".
  EXPECT_EQ(r.err.rfind("gamehost: error: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
}

// Neighbouring rows keep similar mistakes apart: "abc" is not a number at all, "1.5" is a number
// but not a whole one, and twenty nines, about 1e20, exceed what 64 bits can hold, about 1.8e19.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerUsage,
    testing::Values(
        Usage{"FramesZero", {"--frames", "0"}, "--frames must be at least 1 (got 0)"},
        Usage{"FramesNegative", {"--frames", "-3"}, "at least 1 (got -3)"},
        Usage{"FramesText", {"--frames", "abc"}, "'abc' is not a number"},
        Usage{"FramesFraction", {"--frames", "1.5"}, "'1.5' is not a whole number"},
        Usage{"FramesHuge", {"--frames", "99999999999999999999"}, "is too large"},
        Usage{"SecondsZero", {"--seconds", "0"}, "--seconds must be greater than 0"},
        Usage{"SecondsText", {"--seconds", "two"}, "'two' is not a number"},
        Usage{"SecondsInfinite", {"--seconds", "inf"}, "is not a finite number"},
        Usage{"TimeoutNegative", {"--script-timeout", "-1"}, "--script-timeout must be at least 0"},
        Usage{"AutoConfirmNegative", {"--auto-confirm", "-1"}, "--auto-confirm must be at least 0"},
        Usage{"BothLimits", {"--frames", "2", "--seconds", "1"}, "excludes"},
        Usage{"UnknownOption", {"--bogus"}, "--bogus"},
        Usage{"MissingValue", {"--frames"}, "--frames"},
        Usage{"LogLevel", {"--log-level", "loud"}, "unknown log level 'loud'"}),
    [](const auto& info) { return info.param.name; });

// quit is Lua source, pasted between the brackets of Quit(). An empty string therefore calls it
// with no argument, and "1/0" and "0/0" are evaluated by Lua to infinity and to a value that is
// not a number.
struct ExitCase {
  const char* quit;
  int exitCode;
};

// This suite has no name generator, so its tests are numbered from 0 to 7 and this text is what
// tells them apart in a report.
void PrintTo(const ExitCase& c, std::ostream* out) {
  *out << "Quit(" << c.quit << ")";
}

class RunnerExitCode : public testing::TestWithParam<ExitCase> {};

// Exit codes are one byte: codes outside it fail with 1 instead of wrapping.
TEST_P(RunnerExitCode, IsTheScriptsCodeOrOne) {
  TempDir patch, data;
  patch.Write("main.lua", std::string("function main() Engine.Application.Quit(") +
                              GetParam().quit + ") end\n");
  auto r = Gamehost({"run", patch.path().string(), "--fast", "--frames", "60"}, data);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
  // In the table, 1 stands only for codes that were replaced, so each such row must also say so in
  // the log.
  if (GetParam().exitCode == 1) {
    EXPECT_NE(r.err.find("quitting with 1"), std::string::npos) << r.err;
  }
}

// 255 is the largest code that fits. Wrapped to one byte, 256 would become 0 and look like
// success, 300 would become 44 and -1 would become 255.
INSTANTIATE_TEST_SUITE_P(Cases, RunnerExitCode,
                         testing::Values(ExitCase{"", 0}, ExitCase{"255", 255}, ExitCase{"256", 1},
                                         ExitCase{"300", 1}, ExitCase{"-1", 1}, ExitCase{"2.5", 1},
                                         ExitCase{"1/0", 1}, ExitCase{"0/0", 1}));

TEST(Runner, MainErrorIsLoggedOnceThenOneLine) {
  TempDir patch, data;
  patch.Write("main.lua", "local function fail() error('boom') end\nfunction main() fail() end\n");
  auto r = Gamehost({"run", patch.path().string(), "--fast", "--frames", "10"}, data);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(Count(r.err, "stack traceback"), 1u) << r.err;
  EXPECT_EQ(Count(r.err, "boom"), 2u) << r.err;  // the log's record, the closing line
  auto lines = Lines(r.err);
  // back() on an empty vector is undefined, so the test must stop here if there was no output.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("gamehost: error: main() failed: ", 0), 0u) << r.err;
  EXPECT_TRUE(lines.back().ends_with("main.lua:1: boom")) << r.err;
  // main() runs as part of the start sequence; when it fails, the start must not be reported as
  // complete.
  EXPECT_EQ(r.err.find("all plug-ins started"), std::string::npos) << r.err;
}

// The parameter is the whole text of config.json.
class RunnerBackEndUrl : public testing::TestWithParam<const char*> {};

// Without a usable back end the start-up cannot succeed: it does not begin.
TEST_P(RunnerBackEndUrl, IsAStartUpError) {
  TempDir patch, data;
  patch.Write("main.lua", "function main() print('ran') end\n");
  patch.Write("config.json", GetParam());
  auto r = Gamehost({"run", patch.path().string(), "--fast", "--frames", "10"}, data);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  auto lines = Lines(r.err);
  // Guards the index below, and shows that no plug-in had begun to log.
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_EQ(lines[0].rfind("gamehost: error: configuration: Game.WebServerUrl", 0), 0u) << r.err;
}

// In order: no Game section, no key in it, a number in place of text, an empty string, text that
// is no URL, a scheme other than HTTP, a URL without a host, and one with a space.
INSTANTIATE_TEST_SUITE_P(Cases, RunnerBackEndUrl,
                         testing::Values(R"({"Language": {"DefaultLanguage": 40}})",
                                         R"({"Game": {}})", R"({"Game": {"WebServerUrl": 8080}})",
                                         R"({"Game": {"WebServerUrl": ""}})",
                                         R"({"Game": {"WebServerUrl": "not a url"}})",
                                         R"({"Game": {"WebServerUrl": "ftp://host/"}})",
                                         R"({"Game": {"WebServerUrl": "http://"}})",
                                         R"({"Game": {"WebServerUrl": "http://host/a b"}})"));

// The frame limit and the time limit of a fast run count the same frames:
// those after the start sequence.
TEST(Runner, SecondsAndFramesCountTheSameFrames) {
  // The script notes the frame count in main() and prints the difference at "lua_stop", so frames
  // spent on the start sequence are left out.
  TempDir patch, data;
  patch.Write("main.lua", R"(
function main()
  local first = Engine.Time.frameCount
  Game.Events.AddGlobalEventListener("lua_stop", function() print("frames " .. (Engine.Time.frameCount - first)) end)
end
)");
  // A fast run moves its clock by a fixed step, a sixtieth of a second here: 2 seconds make 120
  // frames, the same as the limit in the next run.
  auto seconds = Gamehost({"run", patch.path().string(), "--fast", "--seconds", "2"}, data);
  auto frames = Gamehost({"run", patch.path().string(), "--fast", "--frames", "120"}, data);
  EXPECT_EQ(seconds.out, "frames 120\n") << seconds.err;
  EXPECT_EQ(frames.out, "frames 120\n") << frames.err;
  EXPECT_NE(seconds.err.find("stopped after 120 frames"), std::string::npos) << seconds.err;
}

// While start-up waits for the back end, a fast run's clock keeps to the
// real one: the scripts start with the game time that really passed.
TEST(Runner, FastStartUpClockDoesNotOutrunASlowBackEnd) {
  // Delays each answer by 1.5 seconds of real time. It is declared before the run and lives until
  // the end of the test, so it can answer throughout start-up.
  HttpTestServer server([](const HttpRecord&) {
    std::this_thread::sleep_for(1500ms);
    return HttpReply{200, R"({"data": {"language": "zh"}})"};
  });
  TempDir patch, data;
  patch.Write("main.lua",
              "function main() print(string.format('time %.3f', Engine.Time.time)) end\n");
  patch.Write("config.json", R"({"Game": {"WebServerUrl": ")" + server.Url() + R"("}})");
  // The measured span encloses the whole process, its launch and shutdown included. It is
  // therefore an upper bound for the game time the script can have seen, if the fast clock keeps
  // to the real one.
  auto began = std::chrono::steady_clock::now();
  auto r = Gamehost({"run", patch.path().string(), "--fast", "--frames", "1"}, data);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.out.rfind("time ", 0), 0u) << r.out;
  // Skips the five characters of "time ". The check before it matters, as stod throws on text that
  // is not a number.
  double gameTime = std::stod(r.out.substr(5));
  // The bound lies below the delay to leave room for a clock that lags a little. A clock that
  // stood still during the wait would give a value near zero.
  EXPECT_GE(gameTime, 1.0);  // the answer took 1.5 s of real time
  EXPECT_LE(gameTime, wall) << r.err;
}

// A stop signal ends the run as a quit would: the scripts see "lua_stop",
// a preference set without Save is kept, and the exit code names the signal.
TEST(Runner, StopSignalShutsDownInOrder) {
  // Each run prints the stored coins, adds 7 and does not call Save, so the sum seen by the next
  // run shows whether the shutdown wrote the value.
  const char* kMain = R"(
function main()
  local P = Game.PlayerPrefsEncrypt
  print("coins " .. P.GetInt("coins", 0))
  P.SetInt("coins", P.GetInt("coins", 0) + 7)
  Game.Events.AddGlobalEventListener("lua_stop", function() print("lua_stop") end)
  print("ready")
end
)";
  TempDir patch, data;
  patch.Write("main.lua", kMain);
  // A shell reports a process ended by a signal as 128 plus its number, and the runner uses the
  // same codes: 128 + 15 is 143 and 128 + 2 is 130.
  for (auto [signal, code] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
    // The signal is sent once "ready" is printed, when the listener is registered and the coins
    // are set. There is no frame limit, so nothing but the signal is meant to end this run.
    auto r = Gamehost({"run", patch.path().string()}, data, {{"ready", signal}});
    EXPECT_EQ(r.exitCode, code) << r.err;
    EXPECT_NE(r.out.find("ready\nlua_stop\n"), std::string::npos) << r.out;
  }
  // Both stopped runs used this data folder: 0 became 7, then 14. The third run prints the value
  // before it adds its own 7.
  auto last = Gamehost({"run", patch.path().string(), "--frames", "1"}, data);
  EXPECT_NE(last.out.find("coins 14"), std::string::npos) << last.out;
}

// A second signal does not wait for a shutdown that hangs.
TEST(Runner, SecondSignalEndsAtOnce) {
  TempDir patch, data;
  // The listener never returns, so an orderly shutdown cannot finish. "stopping" is printed first
  // and tells the test that the shutdown is now inside the loop.
  patch.Write("main.lua", R"(
function main()
  Game.Events.AddGlobalEventListener("lua_stop", function()
    print("stopping")
    while true do local f = Engine.Time.frameCount end
  end)
  print("ready")
end
)");
  // The second signal waits for "stopping", so it arrives while the first one's shutdown is stuck.
  // The script time limit is raised to 60 seconds, so that it does not end the loop before the
  // signal does.
  auto r = Gamehost({"run", patch.path().string(), "--script-timeout", "60"}, data,
                    {{"ready", SIGINT}, {"stopping", SIGTERM}});
  EXPECT_FALSE(r.timedOut);
  // The code belongs to the second signal, SIGTERM; the first one would have given 130.
  EXPECT_EQ(r.exitCode, 143) << r.err;
  EXPECT_NE(r.err.find("second signal"), std::string::npos) << r.err;
}

}  // namespace
