// Scripts and host sharing Game.Events, through the real runner: the sample
// patch's events demo, and a listener whose Lua error is logged while the
// script goes on.
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

// The extra steps sit in the callback handed to the demo, so they run when the demo calls it. The
// listener's error must not escape the dispatch, or the two prints after it would never appear.
// Dispatching without an event name must raise an error that pcall catches, so ok is false and the
// line ends in "true".
const char* kEventsMain = R"(
function main()
  require("events_demo").run(function()
    Game.Events.AddGlobalEventListener("boom", function() error("listener broke") end)
    Game.Events.DispatchGlobalEvent("boom")
    local ok, err = pcall(Game.Events.DispatchGlobalEvent)
    print("events: bad call caught " .. tostring(not ok))
    print("events: still running")
    Engine.Application.Quit(0)
  end)
end
)";

TEST(EventsDemo, ScriptsShareTheEventBridgeThroughTheRunner) {
  TempDir patch;
  fs::copy_file(fs::path(GAMEHOST_SOURCE_DIR) / "examples" / "patch" / "events_demo.lua",
                patch.path() / "events_demo.lua");
  patch.Write("main.lua", kEventsMain);
  auto r =
      RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--frames", "600", "--fast"}, 60s);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* line :
       {"events: global listener called 3 times", "events: ui payloads 0.5 open",
        "events: predicate with self true false", "events: do-nothing callbacks false 0",
        "events: bad call caught true", "events: still running"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " missing in:\n" << r.out;
  // Both streams are joined so that the checks do not depend on which one carries the log. The
  // traceback is required beside the message, so logging the error text alone fails the test.
  std::string log = r.out + r.err;
  EXPECT_NE(log.find("listener broke"), std::string::npos) << log;
  EXPECT_NE(log.find("stack traceback"), std::string::npos) << log;
  EXPECT_NE(log.find("Register lua type cost time"), std::string::npos) << log;
}

}  // namespace
