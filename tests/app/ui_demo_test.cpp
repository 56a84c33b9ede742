// The UI toolkit through the real runner: the sample patch's UI demo builds
// a lobby from its package, clicks a button that opens a window, closes it,
// shows a toast and answers the host's confirm popup; and a script's errors
// on a disposed object.
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

TEST(UIDemo, BuildsFromAPackageClicksAndOpensAWindow) {
  TempDir patch, data;
  fs::path sample = fs::path(GAMEHOST_SOURCE_DIR) / "examples" / "patch";
  fs::copy_file(sample / "ui_demo.lua", patch.path() / "ui_demo.lua");
  fs::copy(sample / "ui", patch.path() / "ui", fs::copy_options::recursive);
  patch.Write(
      "main.lua",
      "function main() require('ui_demo').run(function() Engine.Application.Quit(3) end) end\n");
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--fast", "--frames", "600"},
                      60s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 3) << r.out << r.err;
  // Five items of 160 in a 720-wide flow with gaps of 12: four a row.
  EXPECT_NE(r.out.find("ui demo: Lobby with 5 games, the fifth 'game 5' at 0,60"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("ui demo: 开始 clicked"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ui demo: window shown saying 'welcome'"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ui demo: window hidden"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ui demo: toast 'see you'"), std::string::npos) << r.out;
  // The host's confirm popup, each of its actions run exactly once.
  EXPECT_NE(r.out.find("ui demo: confirm popup answered: confirm 1, cancel 1"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("ui demo: done, lobby usable after Dispose: false"), std::string::npos)
      << r.out;
}

TEST(UIDemo, BadPackagesAndMissingItemsRaiseIntoTheScript) {
  TempDir patch, data;
  patch.Write("ui/Bad.json", R"({"items": {"I": {"type": "image", "file": "../../outside.png"}}})");
  patch.Write("main.lua", R"(
function main()
  local ok, e = pcall(UI.UIPackage.AddPackage, "Bad")
  print("bad package: " .. tostring(ok) .. " " .. tostring(e):match("invalid file") )
  ok, e = pcall(UI.UIPackage.AddPackage, "../Bad")
  print("bad name: " .. tostring(ok))
  ok, e = pcall(UI.UIPackage.CreateObjectFromURL, "ui://Nope/Item")
  print("missing item: " .. tostring(ok))
  Engine.Application.Quit(4)
end
)");
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--fast", "--frames", "100"},
                      60s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("bad package: false invalid file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bad name: false"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("missing item: false"), std::string::npos) << r.out;
}

}  // namespace
