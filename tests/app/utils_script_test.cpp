// Utils, the card-list and slot-reel helpers, the download handle and the
// engine's random numbers through the real runner: one script calls every
// operation they bind, against the embedded development back end; and the
// sample patch's cards and slot demos.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/framework/config_data_set.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

// The template that StartGameScene("Lobby") loads. Its one child, Door, is what the script then
// looks for by name, so finding it shows that the children were created as well and not just the
// root.
const char* kScenes = R"({"templates": [{"name": "Lobby", "children": [{"name": "Door"}]}]})";

// The list has Card as its default item, so setting numItems in the script is enough to fill it
// with cards. The selection mode has to be "multiple", because the script selects a run of cards
// and counts more than one of them afterwards.
const char* kUtilsPackage = R"({"name": "Bits", "items": {
  "Card": {"extension": "Button", "width": 100, "height": 140, "children": [
    {"type": "graph", "name": "face", "width": 100, "height": 140, "color": "#ffffffff"}]},
  "Hand": {"width": 500, "height": 140, "children": [
    {"type": "list", "name": "list", "width": 500, "height": 140, "layout": "flowHorizontal",
     "columnGap": 20, "selectionMode": "multiple", "defaultItem": "ui://Bits/Card"}]}
}})";

// main() prints its results as lines that the test looks for. 4294967301 is 2^32 + 5 and keeps
// only 5 as a 32-bit integer, NaN becomes 0, and -3.9 is cut toward zero to -3. Byte 255 can't
// occur in UTF-8, so it comes back as 239 191 189, the bytes of U+FFFD. Selecting from 4 to 1
// takes both ends although the first is larger: four cards, the clicked card 3 among them. Quit
// waits for the third finish(), from the download, the refused path and the stopped scene, in
// whatever order they end.
const char* kUtilsMain = R"(
local U, P, F = Game.Utils, Game.PokerUtils, Game.FruitMachineHelper
local function say(...) print("utils: " .. string.format(...)) end

function main()
  local bytes = U.ConvertStringToBytes("维")
  say("bytes %d back %s bad %s", #bytes, U.ConvertBytesToString(bytes),
      U.ConvertBytesToString("a\255b") == "a\239\191\189b" and "replaced" or "kept")
  say("int %d %d long %.0f", U.ConvertToInt(4294967301), U.ConvertToInt(0/0), U.ConvertToLong(-3.9))
  say("date %s", U.FormatDate("yyyy-MM-dd", 86400))
  local now, utc = U.NowMilliSecondString(), U.NowMilliSecondToUniversalTimeString()
  say("clock %s %s %s", type(U.NowMilliSecond()), tostring(#now > 10), tostring(#utc > 10))
  say("temp %s", tostring(U.GetTempSaveFolder():sub(-#"caches/temp") == "caches/temp"))
  U.Vibrate(1000); U.ClearUnusedResources()
  say("device %s engine %s idfa %s", tostring(U.GetDeviceUniqueId()), tostring(#U.EngineUid() == 32),
      tostring(U.IsIdfaEnable()))
  local bad = pcall(U.Vibrate, "hard")
  say("bad vibrate raises %s", tostring(not bad))

  Engine.Random.InitState(5)
  local a = Engine.Random.Range(1, 11)
  Engine.Random.InitState(5)
  say("random %s %s", tostring(Engine.Random.Range(1, 11) == a), tostring(Engine.Random.value < 1))

  UI.UIPackage.AddPackage("Bits")
  local hand = UI.UIPackage.CreateObjectFromURL("ui://Bits/Hand")
  UI.GRoot.inst:AddChild(hand)
  local list = hand:GetChild("list")
  list.numItems = 6
  local hit
  list.onClick:Add(function(context) hit = P.FindHitTargetIndexInList(list, context) end)
  list:GetChildAt(3):FireClick()
  P.SelectMultiInList(list, 4, 1)
  say("hit %d selected %d", hit, #P.GetAllSelectedItemInList(list))
  U.SetGObjectBlur(hand, 2); U.ClearGObjectBlur(hand)
  U.SetRadialBlur(hand, 1); U.SetRadialBlur(hand, {x = 1, y = 0}, 2); U.ClearRadialBlur(hand)

  local helper = F.New(2)
  helper.RandomArea[0] = 4
  helper.RandomArea = {helper.RandomArea[0], 6}
  list.itemRenderer = helper.ListItemRenderer
  list.numItems = 2
  say("area %s %d icons %s %s", tostring(helper.RandomArea), #helper.RandomArea, list:GetChildAt(0).icon,
      list:GetChildAt(1).icon)
  local outside = pcall(function() helper.RandomArea[2] = 1 end)
  local ctor = select(2, pcall(F.New, "many"))
  say("outside raises %s, ctor %s", tostring(not outside), tostring(ctor):match("invalid arguments to ctor method: [%w.]+"))
  F.SlotsListItemRunning = F.SlotsListItemRunning
  list.itemRenderer = F.SlotsListItemRunning
  list.numItems = 3

  local done = 0
  local function finish() done = done + 1 if done == 3 then Engine.Application.Quit(0) end end
  local d = U.DownloadFile("answer.json", DEVSERVER.http .. "/Beforelogin/languageInit",
    function(path) say("downloaded %s", path:match("[^/]+$")) finish() end,
    function() say("download failed") finish() end)
  U.DownloadFile("../escape", DEVSERVER.http .. "/x", function() say("escaped!") end,
    function() say("refused ../escape") finish() end)
  say("download running %s", tostring(not d.isDone))

  P.ShowCardListEasingAnimation(list, 20, 0, 0.1, 0.1, nil, function()
    U.StartGameScene("Lobby", function()
      say("scene Lobby loaded, door %s", tostring(Engine.GameObject.Find("Door") ~= nil))
      U.StopGameScene("Lobby", function() say("scene stopped") finish() end)
    end)
  end, UI.EaseType.Linear, UI.EaseType.Linear)
end
)";

// Runs the script in a child process, so what is checked is the exit code, the printed lines and
// the files left behind.
TEST(UtilsScript, EveryOperationThroughTheRunner) {
  // Two separate folders: patch holds what the runner reads, data what it writes, so the file
  // check at the end can't be met by something the test put there itself.
  TempDir patch, data;
  patch.Write("templates/lobby.json", kScenes);
  patch.Write("ui/Bits.json", kUtilsPackage);
  patch.Write("main.lua", kUtilsMain);
  // The runner's own limit of 30 seconds is well below the 90 the test waits for the process.
  // TZ=UTC pins the time zone, so that 86400 seconds, one day after the epoch, print as 1970-01-02
  // on every machine.
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--seconds", "30"}, 90s,
                      {"GAMEHOST_DATA_DIR=" + data.path().string(), "TZ=UTC"});
  // Stops here on a failed run and shows the child's output, since the missing lines would only
  // repeat the same failure.
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // Each line is searched for by itself, so the download and scene callbacks may come in either
  // order. In the area line, 4 was stored through index 0, read back and joined with 6; items 0
  // and 1 then show block_04 and block_06. With two elements, index 2 is already outside and
  // raises.
  for (const char* line : {
           "utils: bytes 3 back 维 bad replaced",
           "utils: int 5 0 long -3",
           "utils: date 1970-01-02",
           "utils: clock number true true",
           "utils: temp true",
           "utils: device nil engine true idfa false",
           "utils: bad vibrate raises true",
           "utils: random true true",
           "utils: hit 3 selected 4",
           "utils: area RandomArea{4, 6} 2 icons ui://Blocks/block_04 ui://Blocks/block_06",
           "utils: outside raises true, ctor invalid arguments to ctor method: "
           "Game.FruitMachineHelper.New",
           "utils: download running true",
           "utils: refused ../escape",
           "utils: downloaded answer.json",
           "utils: scene Lobby loaded, door true",
           "utils: scene stopped",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out << r.err;
  // The script printed only the name from the path it was handed; this shows that the file is
  // really on disk, below the data folder given to the runner.
  EXPECT_TRUE(fs::exists(data.path() / "caches" / "temp" / "answer.json"));
  // Finding the refusal line doesn't rule out that the success callback ran too, hence the
  // separate check.
  EXPECT_EQ(r.out.find("escaped!"), std::string::npos);
}

// The demos run one after the other: the slot demo starts in the callback that ends the cards
// demo, and its own callback quits. If either never calls back, Quit(0) is never reached.
TEST(UtilsScript, CardsAndSlotDemosOfTheSamplePatch) {
  TempDir patch, data;
  fs::path examples = fs::path(GAMEHOST_SOURCE_DIR) / "examples" / "patch";
  // The demos are copied from the source tree, so the test follows any change to them; only
  // main.lua is its own.
  for (const char* file : {"cards_demo.lua", "slot_demo.lua"})
    fs::copy_file(examples / file, patch.path() / file);
  fs::copy(examples / "ui", patch.path() / "ui", fs::copy_options::recursive);
  patch.Write("main.lua", R"(
function main()
  require("cards_demo").run(function()
    require("slot_demo").run(function() Engine.Application.Quit(0) end)
  end)
end
)");
  // Bounded by 600 frames instead of seconds.
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--fast", "--frames", "600"},
                      60s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("cards demo: 7 cards, picked 4 5 6 7 (from card 1)"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("cards demo: tightened to -70 with 7 a row"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cards demo: spread to -40, column count 0 again"), std::string::npos)
      << r.out;
  // The text up to the first separator and a later 05,07,09 are fixed; the results between them
  // are left open.
  EXPECT_NE(r.out.find("slot demo: 10 spins, stopped on 01,07,03 | "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(",07,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" | 05,07,09"), std::string::npos) << r.out;
}

}  // namespace
