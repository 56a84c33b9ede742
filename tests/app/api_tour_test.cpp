// The sample's API tour through the runner: one use of every module of the
// binding, as a patch's scripts find them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the tour script in a real runner process from a temporary patch folder and compares what it
// prints, line by line, with a fixed list. The generated main.lua hands the tour a callback that
// quits with code 0, so a normal end of the tour also ends the process.
TEST(ApiTour, TouchesEveryModuleOnce) {
  gh::test::TempDir patch, data;
  fs::copy_file(fs::path(GAMEHOST_SOURCE_DIR) / "examples" / "patch" / "api_tour.lua",
                patch.path() / "api_tour.lua");
  patch.Write("main.lua",
              "function main() require('api_tour').run(function() Engine.Application.Quit(0) "
              "end) end\n");
  // The runner gets 30 seconds, well inside the 90s passed to RunProcess.
  auto r = gh::test::RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--seconds", "30"},
                                90s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> expected = {
      "ClickEvent: clicked true",
      "System: Predicate_int(4) is true, with no function false",
      "System.Collections.Generic: lang = zh",
      "System.IO: 8 bytes read back as 513 and tour",
      "Engine: the screen rectangle holds its centre: true",
      "Engine.Events, Engine.Application: 2 callbacks called",
      "Engine.Camera: main camera none",
      "Engine: texture pixel red 1, material shader found again: true",
      "Engine: resources loaded at once: true",
      "UI: ButtonMode.Check = 1",
      "UI.Utils: HTML buttons raise OnHtmlButtonClick",
      "gh: from a peer",
      "Game: HttpErrorCode.Success = 5",
      "Game.Billiards: camera view Top = 0",
      "Game.FeedbackHelper: a photo choice of 2",
      "Tweening: moved to x = 2",
      "done",
  };
  // The vectors must match in length, order and text, so a line added to the tour, dropped or
  // moved fails here until the list follows.
  EXPECT_EQ(gh::test::LinesWithPrefix(r.out, "api tour: "), expected) << r.err;
}

}  // namespace
