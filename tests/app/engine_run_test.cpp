// The engine module through the real runner: a patch whose script makes an
// object from its template, moves and re-parents it, and quits; and the
// sample patch's engine demo on the sample templates.
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

// The lid sits one unit above the crate in local space, so its world y is the crate's y plus 1.
// The tag differs from the name, so a printed "Loot" shows that the template's tag was applied.
const char* kCrateTemplates = R"({"templates": [
  {"name": "Crate", "tag": "Loot", "position": [1, 0, 0],
   "children": [{"name": "Lid", "position": [0, 1, 0]}]}
]})";

// The crate is put at (5, 0, 2) and raised by 3 in world space, which gives 5 3 2 and a lid at y 3
// + 1 = 4. SetParent without a second argument keeps the world position, so under a shelf at y 10
// the crate's local y becomes 3 - 10 = -7. The path Shelf/Crate/Lid resolves only once the crate
// hangs under the shelf, so the lookup comes after SetParent.
const char* kEngineMain = R"(
local G = Engine.GameObject
function main()
  local crate = G.Instantiate("Crate")
  local t = crate.transform
  t.position = {x = 5, y = 0, z = 2}
  t:Translate(0, 3, 0, Engine.Space.World)
  local lid = t:Find("Lid")
  print(string.format("engine: crate %s at %g %g %g, lid y %g", crate.tag,
                      t.position.x, t.position.y, t.position.z, lid.position.y))
  local shelf = G.New("Shelf")
  shelf.transform.position = {x = 0, y = 10, z = 0}
  t:SetParent(shelf.transform)
  print(string.format("engine: parent %s, local y %g, found %s", t.parent.gameObject.name,
                      t.localPosition.y, tostring(G.Find("Shelf/Crate/Lid") == lid.gameObject)))
  Engine.Debug.Log("engine: frame " .. Engine.Time.frameCount)
  Engine.Application.Quit(7)
end
)";

TEST(EngineRun, ScriptMovesAnObjectAndQuits) {
  TempDir patch, data;
  patch.Write("templates/crate.json", kCrateTemplates);
  patch.Write("main.lua", kEngineMain);
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--fast", "--frames", "600"},
                      60s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
  // 7 is the code the script passes to Quit, while a run that uses up its frames exits with 0, as
  // the deep hierarchy test expects. The code therefore also shows that the script reached its
  // last line.
  ASSERT_EQ(r.exitCode, 7) << r.out << r.err;
  EXPECT_NE(r.out.find("engine: crate Loot at 5 3 2, lid y 4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("engine: parent Shelf, local y -7, found true"), std::string::npos) << r.out;
  // Engine.Debug.Log is looked for on stderr, whereas the script's print lines are looked for on
  // stdout.
  EXPECT_NE(r.err.find("engine: frame"), std::string::npos) << r.err;
}

// Hierarchies far deeper than the C stack could recurse through: every walk
// up or down a chain is a loop. One chain is destroyed by the script, the
// other goes with the scene when the runner stops; frames go on in between.
const char* kDeepChains = R"(
local G = Engine.GameObject
local depth = 20000
local function chain()
  local root = G.New("link")
  local last = root.transform
  for i = 2, depth do
    local link = G.New("link").transform
    link:SetParent(last, false)
    link.localPosition = {x = 1, y = 0, z = 0}
    last = link
  end
  return root, last
end
function main()
  local root, leaf = chain()
  root.transform.position = {x = 0, y = 5, z = 0}
  root.transform.eulerAngles = {x = 0, y = 0, z = 90}
  local p = leaf:TransformPoint({x = 1, y = 0, z = 0})
  local q = leaf:InverseTransformPoint({x = 0, y = 5, z = 0})
  local function round(v) return math.floor(v + 0.5) end
  print(string.format("deep: leaf %d %d, back %d, turned %d", round(p.x), round(p.y),
                      round(q.x), round(leaf.eulerAngles.z)))
  root:SetActive(false)
  print("deep: leaf active " .. tostring(leaf.gameObject.activeInHierarchy))
  root:SetActive(true)
  G.Destroy(root)
  chain()
end
)";

TEST(EngineRun, TwentyThousandDeepHierarchies) {
  TempDir patch, data;
  patch.Write("main.lua", kDeepChains);
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--fast", "--frames", "5"}, 120s,
                      {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The root is at y 5 and turned 90 degrees about z, so each link's local +x points along world
  // +y. The leaf is 19999 links below the root, so its local point x = 1 lies 20000 units above
  // the root, at (0, 20005). Seen from the leaf, the root's own position is 19999 units back along
  // x. The script rounds before printing, because small float errors add up over so many links.
  EXPECT_NE(r.out.find("deep: leaf 0 20005, back -19999, turned 90"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("deep: leaf active false"), std::string::npos) << r.out;
  // This script never calls Quit, so the frame limit has to end the run, with the second chain
  // still alive.
  EXPECT_NE(r.err.find("stopped after 5 frames"), std::string::npos) << r.err;
}

TEST(EngineRun, SamplePatchEngineDemo) {
  TempDir patch, data;
  fs::path sample = fs::path(GAMEHOST_SOURCE_DIR) / "examples" / "patch";
  fs::copy_file(sample / "engine_demo.lua", patch.path() / "engine_demo.lua");
  // Without copy_options::recursive this takes only the files directly inside templates, not any
  // subdirectories.
  fs::copy(sample / "templates", patch.path() / "templates");
  patch.Write("main.lua",
              "function main() require('engine_demo').run(function() Engine.Application.Quit(0) "
              "end) end\n");
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--fast", "--frames", "600"},
                      60s, {"GAMEHOST_DATA_DIR=" + data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // Exit code 0 cannot tell a finished demo from one cut off at the frame limit, so these lines
  // are the proof that its steps ran.
  for (const char* line :
       {"engine: coin on Tray at local 40 20, turned 90", "engine: switched off: found false",
        "engine: coin's +10 x lies at world 40 130", "engine: clicked Tray with 1 child"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " missing in:\n" << r.out;
  EXPECT_EQ(r.err.find("cannot push"), std::string::npos) << r.err;
}

}  // namespace
