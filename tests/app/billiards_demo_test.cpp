// The billiards demo end to end: the real runner plays a break in local
// physics and then a shot replayed from server key frames, and the script
// hears every hook in the order the turns produce them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The sample patch's billiards files with a main.lua that runs only the demo.
void PrepareDemoPatch(const TempDir& patch) {
  const fs::path sample = fs::path(GAMEHOST_SOURCE_DIR) / "examples/patch";
  fs::copy(sample / "templates", patch.path() / "templates", fs::copy_options::recursive);
  fs::copy(sample / "sounds", patch.path() / "sounds", fs::copy_options::recursive);
  fs::copy_file(sample / "billiards_demo.lua", patch.path() / "billiards_demo.lua");
  patch.Write("main.lua",
              "function main()\n"
              "  require('billiards_demo').run(function() Engine.Application.Quit(0) end)\n"
              "end\n");
}

std::vector<std::string> DemoLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("billiards: ", 0) == 0) lines.push_back(line.substr(11));
  return lines;
}

// Index of the first line starting with `prefix` at or after `from`; -1 when none.
int Find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return i;
  return -1;
}

TEST(BilliardsDemo, PlaysALocalBreakThenAReplayedShotWithEveryHookInOrder) {
  TempDir patch, data;
  PrepareDemoPatch(patch);
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--fast", "--frames", "12000"},
                      120s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  const std::vector<std::string> lines = DemoLines(r.out);
  ASSERT_FALSE(lines.empty()) << r.out << r.err;

  // Local physics: the turn's hooks in order, then the stand report.
  const char* localOrder[] = {"created true",
                              "EnablePhysics true",
                              "ApplySpinX",
                              "SetTurn in hand (0.00, 0.00, -13.25) invalid false",
                              "MoveCueBallTo (1.50, 0.00, -13.25) invalid false",
                              "ResetAim",
                              "PutDownCueBall (1.50, 0.00, -13.25) blocked false",
                              "GetEnableHitBall true 1",
                              "CheckEnableFirstTouchBall 1",
                              "AimToTarget 1",
                              "OnCueHit",
                              "OnShotFirstTouchBall 1",
                              "OnAllBallsStand local",
                              "synced"};
  int at = 0;
  for (const char* expected : localOrder) {
    int found = Find(lines, expected, at);
    ASSERT_GE(found, 0) << "missing or out of order: " << expected << "\n" << r.out;
    at = found;
  }
  // Rail reports come between the strike and the stand, once per ball.
  const int hit = Find(lines, "OnCueHit"), stand = Find(lines, "OnAllBallsStand local");
  std::vector<std::string> rails;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].rfind("OnRailHitBall", 0) == 0) {
      EXPECT_GT(i, hit);
      EXPECT_LT(i, stand);
      for (const std::string& earlier : rails) EXPECT_NE(earlier, lines[i]);
      rails.push_back(lines[i]);
    }
  EXPECT_FALSE(rails.empty()) << r.out;

  // Server replay: no first touch from physics; the stand follows the key frames.
  const char* replayOrder[] = {"EnablePhysics false",         "ApplySpinX",   "ResetAim",
                               "CheckEnableFirstTouchBall 1", "key frames 5", "OnCueHit",
                               "OnAllBallsStand replay",      "synced balls", "done"};
  for (const char* expected : replayOrder) {
    int found = Find(lines, expected, at);
    ASSERT_GE(found, 0) << "missing or out of order: " << expected << "\n" << r.out;
    at = found;
  }
}

// Run again (as the sample's demo loop does), the demo ends the table it left set before.
TEST(BilliardsDemo, ARunAgainEndsTheEarlierTable) {
  TempDir patch, data;
  PrepareDemoPatch(patch);
  patch.Write("main.lua",
              "local demo = require('billiards_demo')\n"
              "function main()\n"
              "  demo.run(function()\n"
              "    local first = demo.game.gameObject\n"
              "    demo.run(function()\n"
              "      print('first table ended', tostring(gh.isnull(first)))\n"
              "      print('second table ended', tostring(gh.isnull(demo.game.gameObject)))\n"
              "      Engine.Application.Quit(0)\n"
              "    end)\n"
              "  end)\n"
              "end\n");
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--fast", "--frames", "24000"},
                      120s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("first table ended\ttrue"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("second table ended\tfalse"), std::string::npos) << r.out;
}

}  // namespace
