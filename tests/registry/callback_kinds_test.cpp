// Every callback kind of the host's binding: each factory is registered
// once, makes a do-nothing callback without a function, and calls f(args)
// or f(self, args) with what the host passes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/engine/world.h"
#include "platform/lua/context.h"
#include "platform/lua/lua_fixture.h"
#include "scripting/registry/lua_binder.h"

namespace Game {
namespace {

// Full names of the delegate register's kinds (the binding layer's own and
// the UI toolkit's come on top).
const std::set<std::string> kKinds = {
    "Engine.Events.Action",
    "System.Predicate_int",
    "System.Comparison_int",
    "System.Func_int_int",
    "Game.FeedbackHelper.ChoosePhotoCallback",
    "Tweening.Getter_Color",
    "Tweening.Setter_Color",
    "Tweening.Getter_double",
    "Tweening.Setter_double",
    "Tweening.Getter_Vector2",
    "Tweening.Setter_Vector2",
    "Tweening.Getter_Vector3",
    "Tweening.Setter_Vector3",
    "Tweening.Getter_float",
    "Tweening.Setter_float",
    "Tweening.Getter_int",
    "Tweening.Setter_int",
    "Tweening.Getter_uint",
    "Tweening.Setter_uint",
    "Tweening.Getter_long",
    "Tweening.Setter_long",
    "Tweening.Getter_ulong",
    "Tweening.Setter_ulong",
    "Tweening.Getter_string",
    "Tweening.Setter_string",
    "Tweening.Getter_Vector4",
    "Tweening.Setter_Vector4",
    "Tweening.Getter_Quaternion",
    "Tweening.Setter_Quaternion",
    "Tweening.Getter_Rect",
    "Tweening.Setter_Rect",
    "Tweening.Getter_RectOffset",
    "Tweening.Setter_RectOffset",
    "System.Func_LogType_object_bool",
    "Tweening.TweenCallback",
    "Tweening.TweenCallback_int",
    "Engine.Application.AdvertisingIdentifierCallback",
    "Engine.Application.LowMemoryCallback",
    "Engine.Application.LogCallback",
    "System.Action_AsyncOperation",
    "Engine.Camera.CameraCallback",
    "ClickEvent.VoidDelegate",
    "System.AsyncCallback",
    "System.Action_string_HttpErrorCode",
    "System.Action_short_bytes",
};

// Adds a world and the complete binding to the Lua state inherited from LuaTest. gtest builds the
// fixture anew for each test, so Bind runs again before each one and the catalogue it fills is the
// thing under test.
class CallbackKinds : public gh::lua::testing::LuaTest {
 protected:
  // The world's address is stored before Bind is called, so it is already in the Lua registry for
  // anything that looks it up during or after binding. Keep this order when adding further
  // registry entries.
  CallbackKinds() {
    // A light userdata is a bare address: Lua neither owns the world nor keeps it alive.
    // lua_setfield pops the value again, which leaves the stack as it was.
    lua_pushlightuserdata(L, &world_);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    LuaBinder::Bind(state_);
  }
  // Members are built before the constructor's body runs, so the address stored there is that of a
  // finished world. The world is destroyed before the inherited Lua state, so nothing may run
  // scripts against it from the base's teardown.
  gh::World world_;
};

// Compares in one direction only: each name in kKinds has to be bound, while bound kinds missing
// from kKinds are accepted, because other layers add their own.
TEST_F(CallbackKinds, EveryKindOfTheRegisterIsBoundOnce) {
  // A set drops repeated names, so a name pasted twice in the list shows up here as 44 instead of
  // 45. The script in the next test checks its own table against the same number; a new kind has
  // to be added in both places.
  ASSERT_EQ(kKinds.size(), 45u);
  std::set<std::string> bound;
  for (const gh::lua::ApiCallbackKind& kind : state_.context().catalogue().callbackKinds()) {
    // Holds for the whole catalogue, not just for the names in kKinds, so a kind registered by two
    // layers fails here with a count of 2.
    EXPECT_EQ(kind.registrations, 1) << kind.fullName;
    bound.insert(kind.fullName);
  }
  for (const std::string& name : kKinds) EXPECT_TRUE(bound.count(name)) << name << " is not bound";
}

// Per kind: its factory, arguments the host could pass, and (for kinds with
// a number or boolean result) what a do-nothing callback answers.
TEST_F(CallbackKinds, FactoriesWrapFunctionsWithOrWithoutSelfAndDefaultToNothing) {
  // Each row is name, arguments, expected idle answer and argument count. The count defaults to
  // #args, but #{nil} is 0, so rows that pass a single nil state 1 themselves and unpack gets
  // explicit bounds. factoryOf walks the dotted name from _G: "System.Predicate_int" is _G.System,
  // then Predicate_int. same compares tables by content in both directions, because struct
  // arguments such as colours may arrive as new tables. The call with self checks each argument
  // and their number; the call without self checks only the first. The first failing assert ends
  // the script, naming the kind.
  Run(R"lua(
    local go = Engine.GameObject.New("kinds")
    local log = Engine.LogType.Warning
    kinds = {
      {"Engine.Events.Action", {}},
      {"System.Predicate_int", {3}, false},
      {"System.Comparison_int", {1, 2}, 0},
      {"System.Func_int_int", {7}, 0},
      {"Game.FeedbackHelper.ChoosePhotoCallback", {{"a.png", "b.png"}}},
      {"Tweening.Getter_Color", {}}, {"Tweening.Setter_Color", {{r = 1, g = 0, b = 0.5, a = 1}}},
      {"Tweening.Getter_double", {}, 0}, {"Tweening.Setter_double", {1.5}},
      {"Tweening.Getter_Vector2", {}}, {"Tweening.Setter_Vector2", {{x = 1, y = 2}}},
      {"Tweening.Getter_Vector3", {}}, {"Tweening.Setter_Vector3", {{x = 1, y = 2, z = 3}}},
      {"Tweening.Getter_float", {}, 0}, {"Tweening.Setter_float", {0.25}},
      {"Tweening.Getter_int", {}, 0}, {"Tweening.Setter_int", {-4}},
      {"Tweening.Getter_uint", {}, 0}, {"Tweening.Setter_uint", {4}},
      {"Tweening.Getter_long", {}, 0}, {"Tweening.Setter_long", {-2^40}},
      {"Tweening.Getter_ulong", {}, 0}, {"Tweening.Setter_ulong", {2^40}},
      {"Tweening.Getter_string", {}}, {"Tweening.Setter_string", {"text"}},
      {"Tweening.Getter_Vector4", {}}, {"Tweening.Setter_Vector4", {{x = 1, y = 2, z = 3, w = 4}}},
      {"Tweening.Getter_Quaternion", {}},
      {"Tweening.Setter_Quaternion", {{x = 0, y = 0, z = 0, w = 1}}},
      {"Tweening.Getter_Rect", {}},
      {"Tweening.Setter_Rect", {{x = 1, y = 2, width = 3, height = 4}}},
      {"Tweening.Getter_RectOffset", {}},
      {"Tweening.Setter_RectOffset", {{left = 1, right = 2, top = 3, bottom = 4}}},
      {"System.Func_LogType_object_bool", {log, "message"}, false},
      {"Tweening.TweenCallback", {}},
      {"Tweening.TweenCallback_int", {2}},
      {"Engine.Application.AdvertisingIdentifierCallback", {"id-1", true, ""}},
      {"Engine.Application.LowMemoryCallback", {}},
      {"Engine.Application.LogCallback", {"message", "trace", log}},
      {"System.Action_AsyncOperation", {nil}, nil, 1},
      {"Engine.Camera.CameraCallback", {nil}, nil, 1},
      {"ClickEvent.VoidDelegate", {go}},
      {"System.AsyncCallback", {nil}, nil, 1},
      {"System.Action_string_HttpErrorCode", {"timed out", Game.HttpErrorCode.Timeout}},
      {"System.Action_short_bytes", {258, "\0\1zero"}},
    }

    assert(#kinds == 45, #kinds .. " kinds")

    local function same(a, b)
      if type(a) ~= "table" then return a == b end
      for k, v in pairs(a) do if not same(v, b[k]) then return false end end
      for k in pairs(b) do if a[k] == nil then return false end end
      return true
    end
    local function factoryOf(name)
      local f = _G
      for part in name:gmatch("[^.]+") do f = f[part] end
      return f
    end

    for _, kind in ipairs(kinds) do
      local name, args, default, count = kind[1], kind[2], kind[3], kind[4] or #kind[2]
      local factory = factoryOf(name)
      assert(type(factory) == "function", name .. " has no factory")

      local idle = factory()
      assert(tostring(idle):find(name, 1, true) == 1, name .. ": " .. tostring(idle))
      local answer = idle(unpack(args, 1, count))
      if default ~= nil then assert(answer == default, name .. " answers " .. tostring(answer)) end

      local seen, seenSelf, seenCount
      local self = {}
      factory(function(s, ...) seenSelf, seen, seenCount = s, {...}, select("#", ...) end, self)(
          unpack(args, 1, count))
      assert(seenSelf == self, name .. ": self")
      assert(seenCount == count, name .. ": " .. tostring(seenCount) .. " arguments")
      for i = 1, count do
        assert(same(args[i], seen[i]), name .. ": argument " .. i .. " " .. tostring(seen[i]))
      end

      seen = nil
      factory(function(...) seen = {...} end)(unpack(args, 1, count))
      assert(seen and same(args[1], seen[1]), name .. ": without self")
    end
  )lua");
}

// Covers the way back: what a Lua function returns has to pass through the callback's result type
// and reach the caller as a usable Lua value, for booleans, integers, floats, strings and structs.
TEST_F(CallbackKinds, ResultsOfLuaFunctionsComeBackConverted) {
  EXPECT_TRUE(Eval<bool>("System.Predicate_int(function(n) return n > 2 end)(3)"));
  // 5 - 7 gives -2, so the sign of a comparison has to survive the conversion, not just its being
  // non-zero.
  EXPECT_EQ(Eval<int>("System.Comparison_int(function(a, b) return a - b end)(5, 7)"), -2);
  // 0.5 has an exact float form, so plain equality holds even though the value passes through a
  // float. A value such as 0.1 would need a tolerance here.
  EXPECT_EQ(Eval<double>("Tweening.Getter_float(function() return 0.5 end)()"), 0.5);
  // A getter takes no arguments, so the only value the function can receive is the self table
  // given to the factory; "x" comes from its field s.
  EXPECT_EQ(Eval<std::string>("Tweening.Getter_string(function(self) return self.s end, {s = "
                              "'x'})()"),
            "x");
  // The field is read from the callback's result, so the rectangle has to come back as a table
  // that scripts can index by name.
  EXPECT_EQ(Eval<double>("Tweening.Getter_Rect(function() return {x = 1, y = 2, width = 3, "
                         "height = 4} end)().height"),
            4);
}

}  // namespace
}  // namespace Game
