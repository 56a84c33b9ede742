// LuaHelper: touch positions from the toolkit's coordinates (origin
// top-left) to the screen's (origin bottom-left) and into objects.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/world.h"
#include "platform/lua/lua_fixture.h"
#include "platform/ui/event_context.h"
#include "platform/ui/gcomponent.h"
#include "platform/ui/groot.h"
#include "platform/ui/toolkit.h"
#include "scripting/registry/lua_binder.h"

namespace Game {
namespace {

class LuaHelperTest : public gh::lua::testing::LuaTest {
 protected:
  // Sets up one touch at (10, 20) and one panel at (100, 50), both in toolkit coordinates, and
  // hands them to scripts as globals.
  LuaHelperTest() {
    // The height of 1080 is what vertical flipping uses.
    world_.application().screen = {1920, 1080, 320};
    lua_pushlightuserdata(L, &world_);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    LuaBinder::Bind(state_);
    auto& panel = toolkit_.root().AddChild(std::make_unique<gh::ui::GComponent>());
    panel.SetPosition(100, 50);
    gh::lua::Push(L, &panel);
    lua_setglobal(L, "panel");
    auto context = std::make_shared<gh::ui::EventContext>();
    context->inputEvent.x = 10;
    context->inputEvent.y = 20;
    gh::lua::Push(L, context);
    lua_setglobal(L, "context");
  }
  gh::World world_;
  // Built from world_, so it has to be declared after it.
  gh::ui::Toolkit toolkit_{world_};
};

TEST_F(LuaHelperTest, TouchesInScreenAndLocalCoordinates) {
  // Only y is flipped for the screen: 1080 - 20 = 1060. Inside the panel the offset is subtracted:
  // 10 - 100 = -90 and 20 - 50 = -30, so points left of or above it are negative and not clamped.
  // Screen point (100, 1030) is toolkit (100, 50), the panel's corner.
  Run(R"lua(
    local H = Game.LuaHelper
    local screen = H.GetTouchScreenPoint(context)
    assert(screen.x == 10 and screen.y == 1060, screen.x .. " " .. screen.y)
    local inPanel = H.GetTouchLocation(context, panel)
    assert(inPanel.x == -90 and inPanel.y == -30, inPanel.x .. " " .. inPanel.y)
    -- The screen point of the touch lands where the touch does.
    local back = H.ScreenToLocal(screen, panel)
    assert(back.x == inPanel.x and back.y == inPanel.y)
    local corner = H.ScreenToLocal({x = 100, y = 1030}, panel)
    assert(corner.x == 0 and corner.y == 0)
  )lua");
  // The target object is required: leaving it out raises an error naming the function.
  EXPECT_THAT(ErrorOf("Game.LuaHelper.GetTouchLocation(context)"),
              gh::lua::testing::HasSubstr("GetTouchLocation"));
}

}  // namespace
}  // namespace Game
