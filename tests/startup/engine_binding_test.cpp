// The engine classes inside the host's whole binding: host behaviours answer
// the members of their engine bases, and callbacks that hand a game object
// to Lua give the object itself.
#include <string>

#include "effects/click_event.h"
#include "fishing/fishes/fish_script.h"
#include "platform/engine/world.h"
#include "platform/lua/lua_fixture.h"
#include "scripting/injectable_script_lua_peer.h"
#include "scripting/registry/lua_binder.h"

namespace Game {
namespace {

using gh::lua::testing::HasSubstr;

// Checks host and engine objects from both sides of the full LuaBinder binding. The constructor
// stores the world in the Lua registry, binds the classes and hands the state to the script peers;
// the destructor withdraws the state again, since that setting is static. Each test publishes a
// host object as a Lua global, lets a script read, change or subscribe to it, and then checks the
// effect from C++.
class EngineBinding : public gh::lua::testing::LuaTest {
 protected:
  EngineBinding() {
    // Light userdata is a bare pointer: Lua neither owns nor frees the world.
    lua_pushlightuserdata(L, &world);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    LuaBinder::Bind(state_);
    InjectableScriptLuaPeer::InitWithLuaState(&state_);
  }
  ~EngineBinding() override { InjectableScriptLuaPeer::InitWithLuaState(nullptr); }

  gh::World world;
};

TEST_F(EngineBinding, HostBehavioursAnswerComponentAndBehaviourMembers) {
  gh::GameObject& go = world.CreateGameObject("Fish1");
  go.transform().SetPosition({3, 4, 0});
  FishScript& fish = go.AddComponent<FishScript>();
  // Pushed as a FishScript, the object must also be found by GetComponent under its base names
  // InjectableScript and Behaviour, each time comparing equal to this same value.
  gh::lua::Push(L, &fish);
  lua_setglobal(L, "fish");
  Run(R"lua(
    assert(tostring(fish):find("Game.FishScript"), tostring(fish))
    assert(fish.gameObject.name == "Fish1")
    assert(fish.transform.position.x == 3 and fish.transform.position.y == 4)
    assert(fish.enabled and fish.isActiveAndEnabled)
    assert(fish.gameObject:GetComponent("FishScript") == fish)
    assert(fish.gameObject:GetComponent("InjectableScript") == fish)
    assert(Engine.GameObject.Find("Fish1"):GetComponent("Behaviour") == fish)
    fish.transform.position = {x = 7, y = 8, z = 0}
    fish.enabled = false
  )lua");
  EXPECT_EQ(go.transform().position(), gh::Vec3(7, 8, 0));
  EXPECT_FALSE(fish.enabled());
}

TEST_F(EngineBinding, ClickCallbacksReceiveTheGameObject) {
  gh::GameObject& button = world.CreateGameObject("PlayButton");
  // The script calls ClickEvent.Get(button) for itself. Its handlers run from the host calls below
  // only because both lookups give the same component.
  ClickEvent& click = ClickEvent::Get(button);
  gh::lua::Push(L, &button);
  lua_setglobal(L, "button");
  Run(R"lua(
    heard = {}
    local click = ClickEvent.Get(button)
    click.onClick = function(go) heard[#heard + 1] = go.name end
    local owner = {prefix = "double:"}
    click.onDoubleClick = ClickEvent.VoidDelegate(function(self, go)
      heard[#heard + 1] = self.prefix .. go.name
      go.transform.localScale = {x = 2, y = 2, z = 2}
    end, owner)
  )lua");
  click.InvokeClick();
  click.InvokeDoubleClick();
  // The plain function receives just the game object, while VoidDelegate passes owner first as
  // self, so the second entry is "double:" followed by the name.
  EXPECT_EQ(Eval<std::string>("table.concat(heard, ' ')"), "PlayButton double:PlayButton");
  EXPECT_EQ(button.transform().localScale(), gh::Vec3(2));

  // An action over any engine object shows it as its own class.
  lua_getglobal(L, "System");
  lua_getfield(L, -1, "Action_Object");
  luaL_dostring(L, "return function(o) heard[#heard + 1] = tostring(o):match('^[%w.]+') end");
  // Consumes Action_Object and the new function and leaves the action above System, which is why
  // two values are popped once the callback has been read.
  lua_call(L, 1, 1);
  auto action = gh::lua::Get<gh::Callback<void(gh::Object*)>>(L, -1);
  lua_pop(L, 2);
  action(&button);
  action(&click);
  // Entries 1 and 2 came from the click handlers, so joining starts at 3. The pattern keeps only
  // the leading class name, which must be the actual class although the callback takes a
  // gh::Object*.
  EXPECT_EQ(Eval<std::string>("table.concat(heard, ' ', 3)"), "Engine.GameObject ClickEvent");
  EXPECT_EQ(log_.Count(gh::LogLevel::Error, "", "Lua"), 0u);
}

}  // namespace
}  // namespace Game
