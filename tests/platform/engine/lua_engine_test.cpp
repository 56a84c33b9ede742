// The engine module as scripts see it: game objects found, switched and
// destroyed from Lua, transforms moved from both sides, components by class
// name, and the application, clock, screen and log.
#include <cmath>
#include <string>

#include "platform/engine/lua_engine.h"
#include "platform/engine/world.h"
#include "platform/lua/lua_fixture.h"

namespace gh::lua_engine_test {
namespace {

using lua::testing::HasSubstr;

// A host behaviour bound the way subsystems bind theirs (base Behaviour).
struct Spinner : Behaviour {
  // The Lua side reads this starting value through the bound property.
  float speed = 90;
};

// Gives the inherited Lua state a world of its own. The world is a member here and the state
// belongs to the base, so the world is destroyed first, while script values that refer to its
// objects may still exist.
class LuaEngine : public lua::testing::LuaTest {
 protected:
  LuaEngine() {
    // The registry holds a bare pointer to the world and doesn't own it. It is set before the
    // engine modules are registered.
    lua_pushlightuserdata(L, &world);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    lua::Binder b(state_);
    RegisterApplicationLua(b);
    RegisterSceneLua(b);
    // Naming Behaviour as the base lets scripts use inherited members such as enabled and
    // gameObject on a Spinner. The module name becomes part of the class name, as in
    // "Test.Spinner".
    b.Module("Test").Class<Spinner, Behaviour>("Spinner").Property("speed", &Spinner::speed);
  }

  // Advances one frame of a sixtieth of a second, which is also what carries out pending
  // destruction.
  void Tick() { world.Tick(1.0 / 60); }
  Vec3 EvalVec(const std::string& expression) { return Eval<Vec3>(expression); }

  World world;
};

void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(LuaEngine, ScriptsFindSwitchAndDestroyObjects) {
  GameObject& door = world.CreateGameObject("Door");
  door.SetTag("Exit");
  GameObject& knob = world.CreateGameObject("Knob", &door.transform());
  // The variables are globals on purpose: later chunks in this test go on using the same door.
  Run(R"lua(
    local G = Engine.GameObject
    door = G.Find("Door")
    assert(door ~= nil and door.name == "Door" and door:CompareTag("Exit"))
    assert(G.FindWithTag("Exit") == door and G.Find("Door/Knob").name == "Knob")
    assert(G.Find("Nobody") == nil)
    door.name = "Gate"; door.tag = "Wall"; door.layer = 5
    door:SetActive(false)
    assert(not door.activeSelf and G.Find("Gate/Knob") == nil)
  )lua");
  EXPECT_EQ(door.name(), "Gate");
  EXPECT_EQ(door.tag(), "Wall");
  EXPECT_EQ(door.layer(), 5);
  EXPECT_FALSE(door.activeSelf());
  // The knob was never switched itself; it is inactive through its parent.
  EXPECT_FALSE(knob.activeInHierarchy());
  EXPECT_TRUE(
      Eval<bool>("Engine.GameObject.Find('Gate') == nil"));  // inactive objects are not found

  world.CreateGameObject("Lamp");
  Run(R"lua(
    door:SetActive(true)
    knob = door.transform:Find("Knob").gameObject
    knobTransform = knob.transform
    lamp = Engine.GameObject.Find("Lamp")
    Engine.GameObject.Destroy(lamp, 0.5)
    Engine.GameObject.Destroy(door)
    assert(door.name == "Gate")  -- destruction waits for the end of the frame
  )lua");
  Tick();
  EXPECT_EQ(world.Find("Gate"), nullptr);
  // The knob went with its parent. The lamp still has most of its half second left.
  EXPECT_TRUE(Eval<bool>("gh.isnull(door) and gh.isnull(knob) and not gh.isnull(lamp)"));
  // Forty more frames make about 0.67 s, past the lamp's delay of 0.5 s.
  for (int i = 0; i < 40; ++i) Tick();
  EXPECT_TRUE(Eval<bool>("gh.isnull(lamp)"));
  // A script may keep a reference to a destroyed object and ask gh.isnull about it, but using it
  // raises an error that names the type. The transform fetched earlier is a separate reference and
  // fails the same way.
  EXPECT_THAT(ErrorOf("return door.name"),
              HasSubstr("attempt to use a destroyed Engine.GameObject"));
  EXPECT_THAT(ErrorOf("return knobTransform.position"),
              HasSubstr("attempt to use a destroyed Engine.Transform"));
  EXPECT_THAT(ErrorOf("Engine.GameObject.Destroy(door)"),
              HasSubstr("attempt to use a destroyed Engine.GameObject"));
}

TEST_F(LuaEngine, TransformsRoundTripBetweenLuaAndHost) {
  GameObject& table = world.CreateGameObject("Table");
  GameObject& ball = world.CreateGameObject("Ball");
  table.transform().SetPosition({10, 0, 0});
  Run(R"lua(
    ball = Engine.GameObject.Find("Ball").transform
    tableT = Engine.GameObject.Find("Table").transform
    ball.position = {x = 1, y = 2, z = 3}
    ball.localScale = {x = 2, y = 2, z = 2}
  )lua");
  // A write in Lua is visible to the host at once, and the host's write below is visible to Lua,
  // with no frame in between.
  ExpectNear(ball.transform().position(), {1, 2, 3});
  ExpectNear(ball.transform().localScale(), {2, 2, 2});
  ball.transform().SetPosition({4, 5, 6});
  ExpectNear(EvalVec("ball.position"), {4, 5, 6});

  // A vector is a copy: changing its field moves nothing until assigned back.
  Run("local p = ball.position; p.x = 100; assert(ball.position.x == 4); ball.position = p");
  ExpectNear(ball.transform().position(), {100, 5, 6});

  // Parenting: the world pose stays by default, the local one with false.
  Run("ball:SetParent(tableT)");
  EXPECT_EQ(ball.transform().parent(), &table.transform());
  // The ball stays at (100, 5, 6) in the world, so relative to the table at (10, 0, 0) it is at
  // (90, 5, 6).
  ExpectNear(EvalVec("ball.localPosition"), {90, 5, 6});
  // Reaching the same transform by different routes must give values that compare equal in Lua.
  EXPECT_TRUE(
      Eval<bool>("ball.parent == tableT and tableT.childCount == 1 and "
                 "tableT:GetChild(0) == ball and tableT:Find('Ball') == ball"));
  Run("ball:SetParent(nil); ball.localPosition = {x = 1, y = 0, z = 0}; ball:SetParent(tableT, "
      "false)");
  // With false the local position (1, 0, 0) is kept, so the ball jumps to 10 + 1 = 11.
  ExpectNear(ball.transform().position(), {11, 0, 0});
  Run("ball.parent = nil");
  EXPECT_EQ(ball.transform().parent(), nullptr);
  // The first call succeeds, as the ball has no parent by now; the second would close a loop and
  // is refused.
  EXPECT_THAT(ErrorOf("tableT:SetParent(ball); ball:SetParent(tableT)"),
              HasSubstr("under its own descendant"));
  EXPECT_THAT(ErrorOf("return tableT:GetChild(3)"), HasSubstr("Transform child out of bounds"));
  EXPECT_THAT(ErrorOf("ball.position = 5"), HasSubstr("Vector3 expected"));
}

TEST_F(LuaEngine, TransformMovesTurnsAndConverts) {
  GameObject& go = world.CreateGameObject("Mover");
  // A yaw of 90 degrees turns forward from +z to +x, so 2 along the object's own z lands on (2, 0,
  // 0). The last call uses world axes and adds 1 to y.
  Run(R"lua(
    t = Engine.GameObject.Find("Mover").transform
    t.eulerAngles = {x = 0, y = 90, z = 0}       -- forward is now +x
    t:Translate({x = 0, y = 0, z = 2})           -- in its own space
    t:Translate(0, 1, 0, Engine.Space.World)
  )lua");
  ExpectNear(go.transform().position(), {2, 1, 0});
  ExpectNear(EvalVec("t.forward"), {1, 0, 0});
  // One unit forward in local space is one along world x, from (2, 1, 0) to (3, 1, 0). The inverse
  // below undoes exactly that.
  ExpectNear(EvalVec("t:TransformPoint({x = 0, y = 0, z = 1})"), {3, 1, 0});
  ExpectNear(EvalVec("t:InverseTransformPoint({x = 3, y = 1, z = 0})"), {0, 0, 1});

  // Rotate(v, space) is the Euler form; the axis form takes its space.
  Run("t.eulerAngles = {x = 0, y = 0, z = 0}; t:Rotate({x = 0, y = 45, z = 0}, "
      "Engine.Space.World)");
  EXPECT_NEAR(go.transform().eulerAngles().y, 45, 1e-3f);
  Run("t:Rotate({x = 0, y = 1, z = 0}, 45, Engine.Space.Self)");
  // The second turn adds to the first: 45 + 45.
  EXPECT_NEAR(go.transform().eulerAngles().y, 90, 1e-3f);

  GameObject& target = world.CreateGameObject("Target");
  target.transform().SetPosition({2, 1, 5});
  // LookAt takes a transform or a plain point. Both targets share the mover's x and y, so the
  // expected direction lies purely along z, first forward and then back.
  Run("t:LookAt(Engine.GameObject.Find('Target').transform)");
  ExpectNear(go.transform().forward(), {0, 0, 1});
  Run("t:LookAt({x = 2, y = 1, z = -5})");
  ExpectNear(go.transform().forward(), {0, 0, -1});
}

TEST_F(LuaEngine, ComponentsAreFoundByBoundClassNameAndInheritEngineMembers) {
  GameObject& go = world.CreateGameObject("Wheel");
  Spinner& spinner = go.AddComponent<Spinner>();
  // A component is found by its short name, its qualified name or the name of a base class, and
  // each lookup gives the same object. A class the object doesn't carry gives nil, not an error.
  Run(R"lua(
    go = Engine.GameObject.Find("Wheel")
    s = go:GetComponent("Spinner")
    assert(s ~= nil and s.speed == 90)
    assert(go:GetComponent("Test.Spinner") == s and go:GetComponent("Behaviour") == s)
    assert(go:GetComponent("Component") == s and s:GetComponent("Spinner") == s)
    assert(go:GetComponent("Collider2D") == nil)
    assert(go:GetComponent("Transform") == go.transform)
    assert(s.gameObject == go and s.transform == go.transform)
    assert(s.isActiveAndEnabled)
    s.enabled = false
  )lua");
  EXPECT_FALSE(spinner.enabled());
  EXPECT_THAT(Eval<std::string>("tostring(s)"), HasSubstr("Test.Spinner"));
  // The object is still active, so it is the component's own switch that makes this false.
  EXPECT_FALSE(Eval<bool>("s.isActiveAndEnabled"));

  // Destroy given a component removes that component alone, and as with objects it takes effect at
  // the end of the frame.
  Run("Engine.GameObject.Destroy(s)");
  Tick();
  EXPECT_EQ(go.GetComponent<Spinner>(), nullptr);
  EXPECT_TRUE(Eval<bool>("go:GetComponent('Spinner') == nil and gh.isnull(s)"));
}

TEST_F(LuaEngine, TemplatesAreInstantiatedByName) {
  world.templates().AddFromText(
      R"({"name": "Crate", "tag": "Loot", "children": [{"name": "Lid", "position": [0, 1, 0]}]})");
  GameObject& shelf = world.CreateGameObject("Shelf");
  shelf.transform().SetPosition({0, 3, 0});
  // The optional second argument is the parent. Without it the new object has none.
  Run(R"lua(
    crate = Engine.GameObject.Instantiate("Crate", Engine.GameObject.Find("Shelf").transform)
    loose = Engine.GameObject.Instantiate("Crate")
    made = Engine.GameObject.New("Made")
  )lua");
  EXPECT_TRUE(
      Eval<bool>("crate.tag == 'Loot' and crate.transform.parent.gameObject.name == 'Shelf'"));
  // The shelf is at height 3 and the lid 1 above its crate, which adds up to 4.
  ExpectNear(EvalVec("crate.transform:Find('Lid').position"), {0, 4, 0});
  EXPECT_TRUE(Eval<bool>("loose.transform.parent == nil and made.name == 'Made'"));
  EXPECT_NE(world.Find("Made"), nullptr);
  // An unknown template raises an error that contains the name asked for.
  EXPECT_THAT(ErrorOf("Engine.GameObject.Instantiate('Barrel')"), HasSubstr("Barrel"));
}

TEST_F(LuaEngine, ApplicationClockScreenAndLog) {
  world.application().version = "2.3.4";
  world.application().screen = {1280, 720, 240};
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(Eval<std::string>("Engine.Application.version"), "2.3.4");
  EXPECT_EQ(Eval<std::string>("Engine.Application.platform"), "Android");
  EXPECT_TRUE(Eval<bool>("Engine.Application.patchDirectory == nil"));  // no framework here
  EXPECT_EQ(Eval<int>("Engine.Time.frameCount"), 3);
  EXPECT_NEAR(Eval<double>("Engine.Time.time"), world.time().time, 1e-9);
  EXPECT_NEAR(Eval<double>("Engine.Time.deltaTime"), 1.0 / 60, 1e-6);
  // The fixed step is a setting of its own and doesn't follow the 1/60 s used for the ticks.
  EXPECT_NEAR(Eval<double>("Engine.Time.fixedDeltaTime"), 0.02, 1e-6);
  EXPECT_EQ(Eval<int>("Engine.Screen.width"), 1280);
  EXPECT_EQ(Eval<int>("Engine.Screen.height"), 720);
  EXPECT_EQ(Eval<int>("Engine.Screen.dpi"), 240);

  Run("Engine.Time.timeScale = 0.5");
  EXPECT_EQ(world.time().timeScale, 0.5f);
  EXPECT_THAT(ErrorOf("Engine.Time.timeScale = -1"), HasSubstr("timeScale must be"));
  EXPECT_THAT(ErrorOf("Engine.Time.frameCount = 1"), HasSubstr("read-only"));
  // The refused value of -1 must not have replaced the earlier 0.5.
  EXPECT_EQ(world.time().timeScale, 0.5f);

  // Text with braces must come out as written, so a script's message can't be used as a format
  // string. Numbers and tables are logged too, a table in Lua's usual "table: " form.
  Run("Engine.Debug.Log('hello {0}'); Engine.Debug.LogWarning(42); Engine.Debug.LogError({})");
  EXPECT_EQ(log_.Count(LogLevel::Info, "hello {0}", "Lua"), 1u);
  EXPECT_EQ(log_.Count(LogLevel::Warning, "42", "Lua"), 1u);
  EXPECT_EQ(log_.Count(LogLevel::Error, "table: ", "Lua"), 1u);

  // Quit records the request and the exit code in the world's application and returns; ending the
  // run is left to the host.
  Run("Engine.Application.Quit(3)");
  EXPECT_TRUE(world.application().quitRequested);
  EXPECT_EQ(world.application().exitCode, 3);
}

}  // namespace
}  // namespace gh::lua_engine_test
