// Scripts that attack the host through the binding layer, each run by the
// real runner: every case must end in a Lua error or a clean result, with
// the frame loop going on (an answer from the back end reaches Lua in a
// later frame) and, in the instrumented build, no sanitizer report.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace {

using gh::test::RunProcess;
using gh::test::TempDir;
using namespace std::chrono_literals;

// One row of the test table. body is pasted into a main.lua, which a fresh host process then runs,
// and expect is looked for in what that process printed. The members are plain pointers to string
// literals, which live as long as the test program, so copies of a row stay valid wherever gtest
// keeps them.
struct HostileCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores; gtest refuses anything else when it registers the tests.
  const char* name;
  // Runs inside main(); may set LATER, run in a later frame, and UNTIL, a
  // function that holds the end of the run until it answers true.
  const char* body;
  // Matched as a substring, so a part of a line is enough. "stack overflow" is found inside the
  // "hostile: error ..." line that is printed when the body raises. "except: ." matches only when
  // the list of shallow callback kinds is empty: with one entry, its name would stand between the
  // colon's space and the full stop.
  const char* expect;  // a line the run must print (stdout or log)
};

// A template with an injectable script whose hooks scripts can call.
const char* kHookedTemplates = R"({"templates": [
  {"name": "Hooked", "components": [{"type": "GunScript"}]}
]})";

// A UI package with a button and a list of buttons.
const char* kHostilePackage = R"({"name": "Hostile", "items": {
  "Button": {"extension": "Button", "width": 100, "height": 40},
  "Panel": {"width": 400, "height": 300, "children": [
    {"type": "button", "name": "button", "src": "Button"},
    {"type": "list", "name": "list", "y": 50, "width": 400, "height": 250,
     "defaultItem": "ui://Hostile/Button"}]}
}})";

// Opens a function that kMainAfter closes, so the body runs under pcall and its locals stay its
// own. Names a body assigns without "local", such as LATER and UNTIL, become globals, and that is
// how the code after the body can see them. A body that declared LATER as a local would never have
// it called.
const char* kMainBefore = R"(
local function case()
)";

// Closes case() and drives the rest of the run. The pcall turns an error in the body into a
// printed line, so a raised error does not stop main(). The request's answer then runs LATER, and
// a routine waits for UNTIL before it quits with 0; a failed request quits with 3 instead. An
// error in LATER leaves the callback before the routine is started, so the "a later frame" line is
// not printed and the test fails.
const char* kMainAfter = R"(
end

function main()
  local ok, e = pcall(case)
  print("hostile: " .. (ok and "clean" or ("error " .. tostring(e))))
  Game.HttpSetting.SetDefaultRequestUrl(DEVSERVER.http)
  local frame = Engine.Time.frameCount
  Game.GameHttpLua.Get("/hostile/later", {}, function()
    if LATER then LATER() end
    -- UNTIL, when a case sets it, holds the end until it answers true.
    Engine.Routine.Start(function()
      Engine.Routine.WaitUntil(UNTIL or function() return true end)
      print("hostile: a later frame " .. tostring(Engine.Time.frameCount > frame))
      Engine.Application.Quit(0)
    end)
  end, function(message)
    print("hostile: no answer " .. tostring(message))
    Engine.Application.Quit(3)
  end)
end
)";

// Rows that expect "stack overflow" let the error leave the body. The others check with assert and
// print their marker last, so a failed assert shows as an error line and the marker is missing.
// Depth limits such as 100 to 1000 prove both that the recursion took place and that it was cut
// off. In RecursiveRoutines the expected 2 is one step from the routine that stops itself and one
// from the one that waits for itself; either of the steps worth 100 would show that a stopped
// routine went on.
const HostileCase kCases[] = {
    {"MetatablesOutOfReach", R"(
  local go = Engine.GameObject.New("m")
  local values = {go, go.transform, ClickEvent.Get(go), Game.AssetBundleCache.New(),
                  System.Action(function() end), Game.GameSocket.OnMessageReceived,
                  Game.Events.Global, Game.Events, Engine.GameObject, Engine.Transform}
  for i, v in ipairs(values) do
    assert(getmetatable(v) == false and debug.getmetatable(v) == false, "metatable " .. i)
    assert(not pcall(debug.setmetatable, v, {}), "replaced " .. i)
    assert(not pcall(function() return getmetatable(v).__gc(v) end), "__gc " .. i)
    assert(not pcall(function() return debug.getmetatable(v).__index end), "__index " .. i)
  end
  assert(not pcall(setmetatable, Game.Events, {}))
  assert(debug.getregistry == nil)
  assert(debug.getupvalue(Engine.GameObject.Find, 1) == nil)
  go.transform.position = {x = 1, y = 2, z = 3}
  assert(go.name == "m" and go.transform.position.y == 2)
  print("hostile: every metatable out of reach")
)",
     "hostile: every metatable out of reach"},

    {"FinalisersManualDoubleAndReal", R"(
  local go = Engine.GameObject.New("f")
  local routes = {
    function() return getmetatable(go).__gc end,
    function() return debug.getmetatable(go).__gc end,
    function() return debug.getregistry() end,
    function() local _, data = debug.getupvalue(Engine.GameObject.Find, 1)
               return debug.getmetatable(data).__gc end,
  }
  for i, route in ipairs(routes) do
    local ok, gc = pcall(route)
    if ok and gc then gc(go) gc(go) end
  end
  assert(go.name == "f")
  -- The real finalisers, while the engine keeps its objects.
  for i = 1, 3000 do
    local g = Engine.GameObject.New("tmp" .. i)
    local t, c = g.transform, ClickEvent.Get(g)
    local cache, cb = Game.AssetBundleCache.New(), System.Predicate_int(function() end)
    if i % 2 == 0 then Engine.GameObject.Destroy(g) end
  end
  collectgarbage() collectgarbage()
  assert(Engine.GameObject.Find("tmp1").transform.childCount == 0)
  LATER = function()
    collectgarbage()
    assert(Engine.GameObject.Find("tmp2") == nil and Engine.GameObject.Find("tmp3").name == "tmp3")
    print("hostile: objects kept, destroyed ones gone")
  end
)",
     "hostile: objects kept, destroyed ones gone"},

    {"DestroyedObjectsAndWrongSelves", R"(
  local go = Engine.GameObject.New("d")
  local t, click = go.transform, ClickEvent.Get(go)
  Engine.GameObject.Destroy(go)
  LATER = function()
    local errors = {}
    for _, use in ipairs({
      function() return go.name end, function() return t.position end,
      function() click:InvokeClick() end, function() go:SetActive(true) end,
      function() return Engine.GameObject.SetActive(Game.AssetBundleCache.New(), true) end,
      function() return Engine.Transform.Find(go, "x") end,
      function() return ClickEvent.InvokeClick({}) end,
    }) do
      local ok, e = pcall(use)
      errors[#errors + 1] = ok and "none" or "raised"
    end
    print("hostile: uses " .. table.concat(errors, " "))
  end
)",
     "hostile: uses raised raised raised raised raised raised raised"},

    {"DeepHierarchy", R"(
  local root = Engine.GameObject.New("deep0")
  local leaf = root.transform
  for i = 1, 20000 do
    local g = Engine.GameObject.New("deep" .. i)
    g.transform:SetParent(leaf)
    leaf = g.transform
  end
  root.transform.position = {x = 10, y = 0, z = 0}
  root.transform:Rotate({x = 0, y = 0, z = 90})
  local world = leaf:TransformPoint({x = 1, y = 0, z = 0})
  local back = leaf:InverseTransformPoint(world)
  leaf.position = {x = 1, y = 2, z = 3}
  local fine = math.abs(back.x - 1) < 1e-3 and math.abs(leaf.position.y - 2) < 1e-3 and
               leaf.lossyScale.x == 1 and leaf:InverseTransformDirection(leaf.forward).z > 0.99
  root:SetActive(false)
  root:SetActive(true)
  Engine.GameObject.Destroy(root)
  LATER = function()
    print("hostile: deep chain " .. tostring(fine) .. ", gone " ..
          tostring(Engine.GameObject.Find("deep20000") == nil))
  end
)",
     "hostile: deep chain true, gone true"},

    {"RecursiveGlobalEvent", R"(
  Game.Events.AddGlobalEventListener("again", function()
    Game.Events.DispatchGlobalEvent("again")
  end)
  Game.Events.DispatchGlobalEvent("again")
)",
     "stack overflow"},

    {"RecursiveUIEvent", R"(
  Game.Events.UIEvent:AddEventListener("again", function(data)
    Game.Events.DispatchUIEvent("again", data)
  end)
  Game.Events.DispatchUIEvent("again", {payload = true})
)",
     "stack overflow"},

    {"RecursiveDispatcherEvent", R"(
  local d = Game.Events.Global
  d:AddEventListener("again", function(data) d:DispatchEvent("again", data + 1) end)
  d:DispatchEvent("again", 1)
)",
     "stack overflow"},

    {"RecursiveGlobalAction", R"(
  local again = Game.Events.DispatchGlobalAction("again", 1)
  Game.Events.AddGlobalEventListener("again", function() again() end)
  again()
)",
     "stack overflow"},

    {"RecursiveClick", R"(
  local go = Engine.GameObject.New("button")
  local click = ClickEvent.Get(go)
  click.onClick = function(g) click:InvokeClick() end
  click.onDoubleClick = ClickEvent.VoidDelegate(function(self, g) click:InvokeDoubleClick() end, {})
  click:InvokeClick()
  click:InvokeDoubleClick()
)",
     "stack overflow"},

    {"RecursiveUIToolkitEvent", R"(
  UI.UIPackage.AddPackage("Hostile")
  local panel = UI.UIPackage.CreateObjectFromURL("ui://Hostile/Panel")
  UI.GRoot.inst:AddChild(panel)
  local button = panel:GetChild("button")
  local clicks = 0
  button.onClick:Add(function(context)
    clicks = clicks + 1
    button:FireClick()
  end)
  button:FireClick()
  assert(clicks > 100 and clicks < 1000, clicks)
  -- The first item's renderer grows the list, which renders it again; then
  -- one that empties the list while it is being rendered.
  local list, renders = panel:GetChild("list"), 0
  list.itemRenderer = function(index, item)
    renders = renders + 1
    if index == 0 then list.numItems = list.numItems + 1 end
  end
  list.numItems = 1
  list.itemRenderer = function(index, item) list.numItems = 0 end
  list.numItems = 5
  LATER = function()
    button.onClick:Clear()
    print("hostile: panel still works " ..
          tostring(button.name == "button" and renders > 200 and list.numItems == 0))
  end
)",
     "hostile: panel still works true"},

    {"RecursiveTweens", R"(
  local depth = 0
  local function again()
    depth = depth + 1
    UI.GTween.To(0, 1, 1):OnComplete(again):Kill(true)
  end
  again()
  local delayed = 0
  local function later()
    delayed = delayed + 1
    UI.GTween.DelayedCall(0):OnComplete(later):Kill(true)
  end
  later()
  assert(depth > 100 and depth < 1000 and delayed > 100 and delayed < 1000, depth .. " " .. delayed)
  -- The engine's tweens: completions, sequence callbacks and KillAll.
  local T, go = Tweening.Tweens, Engine.GameObject.New("tweened")
  local moves, steps, all = 0, 0, 0
  local function move()
    moves = moves + 1
    T.Move(go.transform, {x = 1, y = 0, z = 0}, 1):OnComplete(move):Kill(true)
  end
  move()
  local function step()
    steps = steps + 1
    T.Sequence():AppendCallback(step):Kill(true)
  end
  step()
  local function killAll()
    all = all + 1
    T.DelayedCall(1, killAll)
    T.KillAll(true)
  end
  killAll()
  assert(moves > 100 and moves < 1000 and steps > 100 and steps < 1000 and all > 100 and
         all < 1000, moves .. " " .. steps .. " " .. all)
  LATER = function()
    local ticks = 0
    UI.GTween.To(0, 1, 1):OnComplete(function() ticks = ticks + 1 end):Kill(true)
    print("hostile: tweens bounded, a new one ran " .. ticks)
  end
)",
     "hostile: tweens bounded, a new one ran 1"},

    {"RecursiveRoutines", R"(
  local R, depth = Engine.Routine, 0
  local function again()
    depth = depth + 1
    R.Start(again)
  end
  again()
  assert(depth > 100 and depth < 1000, depth)
  -- Routines that stop themselves, wait for themselves, are stopped by the
  -- routine they started, or fail.
  local stopped, waited, parent, failed, ran = nil, nil, nil, nil, 0
  stopped = R.Start(function()
    coroutine.yield()
    stopped:Stop()
    ran = ran + 1
    coroutine.yield()
    ran = ran + 100
  end)
  waited = R.Start(function()
    coroutine.yield()
    R.WaitFor(waited)
    ran = ran + 1
  end)
  parent = R.Start(function()
    coroutine.yield()
    R.Start(function() parent:Stop() end)
    coroutine.yield()
    ran = ran + 100
  end)
  failed = R.Start(function() R.WaitForSeconds("soon") end)
  local frame = Engine.Time.frameCount
  UNTIL = function() return Engine.Time.frameCount > frame + 5 end
  LATER = function()
    R.Start(function()
      R.WaitUntil(UNTIL)
      print("hostile: routines " .. ran .. " " .. tostring(stopped.isRunning or waited.isRunning or
            parent.isRunning or failed.isRunning))
    end)
  end
)",
     "hostile: routines 2 false"},

    {"RecursiveHook", R"(
  local gun = Engine.GameObject.Instantiate("Hooked"):GetComponent("GunScript")
  gun:SetLuaPeer({OnSetUp = function(self) self:CallLua("OnSetUp") end})
  assert(gun:CallLua("OnSetUp"))
)",
     "stack overflow"},

    {"RecursionAcrossEveryCallbackKind", R"(
  local go = Engine.GameObject.New("kinds")
  -- Every callback kind, by the factory's name, with arguments it takes.
  local kinds = {
    {"System.Action"}, {"System.Action_bool", true}, {"System.Action_string", "s"},
    {"System.Action_Object", go}, {"System.Func_bool"}, {"System.Predicate_int", 1},
    {"System.Comparison_int", 1, 2}, {"System.Func_int_int", 1},
    {"System.Func_LogType_object_bool", Engine.LogType.Error, "x"},
    {"System.Action_AsyncOperation"}, {"System.AsyncCallback"},
    {"System.Action_short_bytes", 1, "b"}, {"System.Action_string_HttpErrorCode", "m", 1},
    {"Engine.Events.Action"}, {"Engine.Application.AdvertisingIdentifierCallback", "id", true, ""},
    {"Engine.Application.LowMemoryCallback"},
    {"Engine.Application.LogCallback", "m", "trace", Engine.LogType.Log},
    {"Engine.Camera.CameraCallback"}, {"Game.FeedbackHelper.ChoosePhotoCallback", {"a.png"}},
    {"ClickEvent.VoidDelegate", go}, {"UI.EventCallback0"}, {"UI.EventCallback1"},
    {"UI.ListItemRenderer", 1}, {"UI.GTweenCallback"}, {"UI.GTweenCallback1"},
    {"Tweening.TweenCallback"}, {"Tweening.TweenCallback_int", 1},
  }
  for _, value in ipairs({"Color", "Vector2", "Vector3", "Vector4", "Quaternion", "Rect",
                          "RectOffset", "double", "float", "int", "uint", "long", "ulong",
                          "string"}) do
    local arg = ({double = 1, float = 1, int = 1, uint = 1, long = 1, ulong = 1,
                  string = "s"})[value] or {}
    kinds[#kinds + 1] = {"Tweening.Getter_" .. value}
    kinds[#kinds + 1] = {"Tweening.Setter_" .. value, arg}
  end
  local shallow = {}
  for _, kind in ipairs(kinds) do
    local factory = _G
    for part in kind[1]:gmatch("[^.]+") do factory = factory and factory[part] end
    local args = {select(2, unpack(kind))}
    local depth, cb = 0, nil
    if factory then
      cb = factory(function(...) depth = depth + 1 return cb(unpack(args)) end)
      pcall(cb, unpack(args))
    end
    if depth < 100 then shallow[#shallow + 1] = kind[1] end
  end
  -- Functions handed to the host as callbacks, and coroutines in between.
  local depth = 0
  local function viaCoroutine()
    depth = depth + 1
    coroutine.wrap(function() ClickEvent.Get(go).onClick = viaCoroutine ClickEvent.Get(go):InvokeClick() end)()
  end
  viaCoroutine()
  print("hostile: every one of " .. #kinds .. " callback kinds recursed to the limit, except: " ..
        table.concat(shallow, " ") .. ".")
)",
     "except: ."},

    {"RecursiveCoroutines", R"(
  local depth = 0
  local function viaWrap() depth = depth + 1 coroutine.wrap(viaWrap)() end
  local ok, e = pcall(viaWrap)
  assert(not ok and e:find("C stack overflow"))
  local function viaResume()
    local ok, e = coroutine.resume(coroutine.create(viaResume))
    if not ok then error(e, 0) end
  end
  ok, e = pcall(viaResume)
  assert(not ok and e:find("C stack overflow"))
  -- Coroutines between the C functions of Lua's libraries, and between host
  -- calls into Lua (an event listener dispatching its event again).
  local function viaLibraries(n)
    return coroutine.wrap(function()
      return (("x"):gsub("x", function()
        table.sort({2, 1}, function(a, b) return viaLibraries(n + 1) end)
      end))
    end)()
  end
  ok, e = pcall(viaLibraries, 0)
  assert(not ok and e:find("C stack overflow"))
  local dispatches = 0
  Game.Events.AddGlobalEventListener("co_again", function()
    dispatches = dispatches + 1
    coroutine.wrap(function() Game.Events.DispatchGlobalEvent("co_again") end)()
  end)
  Game.Events.DispatchGlobalEvent("co_again")
  assert(dispatches > 50 and dispatches < 1000, dispatches)
  print("hostile: coroutines " .. tostring(e):match("C stack overflow"))
)",
     "hostile: coroutines C stack overflow"},

    {"EveryKindOfObjectInsideCoroutines", R"(
  local co = coroutine.create(function()
    local go = Engine.GameObject.New("co")
    assert(rawequal(Engine.GameObject.Find("co"), go))
    local t = go.transform
    local click = ClickEvent.Get(go)
    assert(go:GetComponent("ClickEvent") == click and click.gameObject == go)
    local gun = Engine.GameObject.Instantiate("Hooked", t):GetComponent("GunScript")
    gun:SetLuaPeer({OnSetUp = function(self) shotBy = self end})
    assert(gun:CallLua("OnSetUp"))
    assert(shotBy == gun and gun.transform.parent == t)
    local cache, pred = Game.AssetBundleCache.New(), System.Predicate_int(function(n) return n > 1 end)
    local ev, dispatcher = Game.GameSocket.OnMessageReceived, Game.Events.Global
    dispatcher:AddEventListener("co_event", function(data) received = data end)
    Game.Events.DispatchGlobalEvent("co_event", {go = go, pred = pred})
    assert(received.go == go and received.pred == pred and ev:Count() >= 0)
    local inner = coroutine.wrap(function()
      coroutine.yield(Engine.GameObject.New("inner").transform)
    end)
    inner():SetParent(t)
    assert(Engine.Time.frameCount >= 0 and Engine.Space.World ~= nil)
    coroutine.yield()
    assert(Engine.GameObject.Find("co/inner").transform.parent == t and cache.TotalCount == 0)
    print("hostile: objects used again in a later frame inside the coroutine")
  end)
  assert(coroutine.resume(co))
  LATER = function() local ok, e = coroutine.resume(co) assert(ok, e) end
)",
     "hostile: objects used again in a later frame inside the coroutine"},
};

// Holds no state: folders and process are made anew in the test body, so rows cannot influence
// each other and may run in any order. As each row has a process of its own, a crash of the host
// fails that row and leaves the test program running.
class HostileScriptTest : public ::testing::TestWithParam<HostileCase> {};

// The checks below complete each other. Exit code 0 says only that the script reached its own
// Quit(0), which also happens after the body raised, because the pcall catches the error. The
// frame line shows that the loop was still turning, the row's text shows which outcome the body
// had, and the last loop looks for memory and undefined behaviour reports that the other checks
// could miss.
TEST_P(HostileScriptTest, EndsInALuaErrorOrACleanResultAndTheFrameLoopGoesOn) {
  // A reference into gtest's stored parameter, which outlives the test body.
  const HostileCase& c = GetParam();
  // Two folders: patch is the input handed to the runner, data is where the host is told to keep
  // its own files. Separate ones for each test keep stored data of one run from reaching another.
  TempDir patch, data;
  // Written for all rows, though only the bodies that instantiate "Hooked" need it. Those bodies
  // fetch its GunScript component and give it a Lua table whose OnSetUp they then call through
  // CallLua.
  patch.Write("templates/hooked.json", kHookedTemplates);
  patch.Write("ui/Hostile.json", kHostilePackage);
  patch.Write("main.lua", std::string(kMainBefore) + c.body + kMainAfter);
  // The run's own limit of 60 seconds lies well below the 120 seconds granted to the process. A
  // script that never quits can therefore be ended by the runner itself, with time left for
  // start-up and shutdown, and its output can still be examined. The outer limit is for a process
  // that no longer obeys its own.
  auto r = RunProcess({GAMEHOST_EXE, "run", patch.path().string(), "--seconds", "60"}, 120s,
                      {"GAMEHOST_DATA_DIR=" + data.path().string()});
  // Markers come from print or from the log, so both streams are searched as one text. Joining
  // them loses the order in which lines of the two streams were written, so the checks below look
  // for single pieces of text and never for a sequence across streams.
  std::string all = r.out + r.err;
  // The script quits with 3 when its request gets no answer, so that value points to the
  // connection and not to the case. The checks are EXPECT and not ASSERT, so one failed run
  // reports all that is wrong with it, together with its whole output.
  EXPECT_EQ(r.exitCode, 0) << all;
  // The needle includes "true": the line is also printed with "false" if the frame counter has not
  // moved since main() ran, and that must fail. No line at all means that the answer never came,
  // that LATER raised, or that UNTIL never answered true.
  EXPECT_NE(all.find("hostile: a later frame true"), std::string::npos) << all;
  // When an assert in a body fails, this is the check that reports it. The Lua message, with its
  // line in main.lua, stands after "hostile: error" in the printed output.
  EXPECT_NE(all.find(c.expect), std::string::npos) << c.expect << " missing in:\n" << all;
  // The first two are the names the sanitizers put in their reports, the third is how the
  // undefined behaviour sanitizer words its own. That one by default prints and carries on, so a
  // run can have a report and still exit with 0; the text has to be searched. In a build without
  // sanitizers these checks have nothing to find and simply pass.
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
    EXPECT_EQ(all.find(report), std::string::npos) << all;
}

// ValuesIn takes the array with its deduced size, so a new row in kCases becomes a test with no
// other change. The full name of a test is then, for example,
// Cases/HostileScriptTest.EndsInALuaErrorOrACleanResultAndTheFrameLoopGoesOn/DeepHierarchy, and
// its last part can be used in a gtest filter to run one row.
INSTANTIATE_TEST_SUITE_P(Cases, HostileScriptTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
