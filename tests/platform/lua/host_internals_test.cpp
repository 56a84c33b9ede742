// What a script cannot reach or break: host metatables, the registry,
// upvalues of host functions and locals of host frames; finalisers that run
// twice and boxes used after their finaliser.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/object.h"
#include "platform/lua/lua_fixture.h"

namespace gh::lua::host_internals_test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::LuaTest;

struct Counter {
  int value = 0;
};
struct Probe : Object {
  std::string label = "probe";
};

class HostInternalsTest : public LuaTest {
 protected:
  void SetUp() override {
    Binder b(state_);
    b.Module("System").CallbackKind<void()>("Action");
    b.Module("Test").Class<Counter>("Counter").Constructor<>().Property("value", &Counter::value,
                                                                        &Counter::value);
    b.Module("Test").Class<Probe>("Probe").Property("label", &Probe::label, &Probe::label);
    b.Module("Test")
        .StaticClass("Host")
        .Function("Probe", [this]() -> Probe& { return probe_; })
        .Function("Add", [](int a, int b) { return a + b; })
        .Function("ReadAfter",
                  [](Counter& counter, std::function<void()> then) {
                    then();
                    return counter.value;  // the argument's userdata must still hold it
                  })
        .Event("Changed", &changed_);
  }

  // Calls the real finaliser of the value at `global` twice, as a script
  // that reached it would.
  void FinaliseTwice(const char* global) {
    lua_getglobal(L, global);
    ASSERT_TRUE(lua_getmetatable(L, -1));
    lua_getfield(L, -1, "__gc");
    for (int i = 0; i < 2; ++i) {
      lua_pushvalue(L, -1);
      lua_pushvalue(L, -4);
      ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0);
    }
    lua_pop(L, 3);
  }

  Probe probe_;
  Event<void()> changed_;
};

TEST_F(HostInternalsTest, HostMetatablesAndTheRegistryAreOutOfReach) {
  Run("c = Test.Counter.New() p = Test.Host.Probe() a = System.Action() ev = Test.Host.Changed");
  for (const char* value : {"c", "p", "a", "ev", "Test.Counter", "Test.Host"}) {
    SCOPED_TRACE(value);
    std::string v = value;
    EXPECT_TRUE(
        Eval<bool>("getmetatable(" + v + ") == false and debug.getmetatable(" + v + ") == false"));
    EXPECT_THAT(ErrorOf("debug.setmetatable(" + v + ", {})"),
                HasSubstr("cannot change a protected metatable"));
  }
  EXPECT_THAT(ErrorOf("setmetatable(Test.Counter, {})"),
              HasSubstr("cannot change a protected metatable"));
  EXPECT_TRUE(Eval<bool>("debug.getregistry == nil"));
  // Host functions show no upvalues, so their bound data cannot be taken.
  EXPECT_TRUE(
      Eval<bool>("debug.getupvalue(Test.Host.Add, 1) == nil and "
                 "debug.setupvalue(Test.Host.Add, 1, 'x') == nil"));
  EXPECT_EQ(Eval<int>("Test.Host.Add(2, 3)"), 5);
  // The library still serves the scripts' own values.
  EXPECT_TRUE(Eval<bool>(R"((function()
    local mt = {}
    local t = setmetatable({}, mt)
    local up = 7
    local function f() return up end
    local name, value = debug.getupvalue(f, 1)
    debug.setupvalue(f, 1, 8)
    local local1 = 'here'
    local lname, lvalue = debug.getlocal(1, 1)
    return debug.getmetatable(t) == mt and name == 'up' and value == 7 and f() == 8 and
           lname == 'mt' and type(debug.traceback()) == 'string'
  end)())"));
}

TEST_F(HostInternalsTest, LocalsOfHostFramesAreOutOfReach) {
  // ReadAfter's own argument cannot be swapped away under it and collected.
  EXPECT_EQ(Eval<int>(R"(Test.Host.ReadAfter((function() local c = Test.Counter.New() c.value = 5
    return c end)(), function()
      assert(debug.getlocal(2, 1) == nil)
      assert(debug.setlocal(2, 1, nil) == nil)
      collectgarbage() collectgarbage()
    end))"),
            5);
  // In a coroutine's frames too, and with an explicit thread.
  EXPECT_TRUE(Eval<bool>(R"((function()
    local co = coroutine.create(function(x) coroutine.yield() end)
    coroutine.resume(co, 1)
    local name, value = debug.getlocal(co, 1, 1)
    return name == 'x' and value == 1 and debug.setlocal(co, 1, 1, 2) == 'x'
  end)())"));
}

TEST_F(HostInternalsTest, PeersThroughTheEnvironmentFunctions) {
  Run("p = Test.Host.Probe()");
  EXPECT_TRUE(Eval<bool>("debug.getfenv(p) == nil"));
  Run("debug.setfenv(p, {extra = 1})");
  EXPECT_TRUE(
      Eval<bool>("p.extra == 1 and gh.getpeer(p).extra == 1 and debug.getfenv(p).extra "
                 "== 1"));
  EXPECT_TRUE(Eval<bool>("debug.getfenv(print) ~= nil"));
}

TEST_F(HostInternalsTest, FinalisersRunOnceAndLeaveBoxesThatRaiseOnUse) {
  auto shared = std::make_shared<Counter>();
  Push(L, shared);
  lua_setglobal(L, "c");
  FinaliseTwice("c");
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_THAT(ErrorOf("return c.value"), EndsWith("attempt to use a destroyed Test.Counter"));
  EXPECT_TRUE(Eval<bool>("gh.isnull(c) and tostring(c) == 'Test.Counter (destroyed)'"));

  // An engine object outlives its finalised userdata: it gets a new one,
  // with its peer.
  Run("p = Test.Host.Probe() gh.setpeer(p, {tag = 'kept'})");
  FinaliseTwice("p");
  EXPECT_THAT(ErrorOf("return p.label"), EndsWith("attempt to use a destroyed Test.Probe"));
  EXPECT_TRUE(
      Eval<bool>("Test.Host.Probe().label == 'probe' and Test.Host.Probe().tag == 'kept' "
                 "and rawequal(Test.Host.Probe(), Test.Host.Probe())"));

  Run("a = System.Action(function() end) ev = Test.Host.Changed");
  FinaliseTwice("a");
  FinaliseTwice("ev");
  EXPECT_THAT(ErrorOf("a()"), HasSubstr("callback expected"));
  EXPECT_THAT(ErrorOf("ev = ev + print"), HasSubstr("event expected"));

  // A host function whose bound data was finalised raises instead of running.
  lua_getglobal(L, "Test");
  lua_getfield(L, -1, "Host");
  lua_getfield(L, -1, "Add");
  ASSERT_NE(lua_getupvalue(L, -1, 1), nullptr);
  lua_setglobal(L, "data");
  lua_pop(L, 3);
  FinaliseTwice("data");
  EXPECT_THAT(ErrorOf("Test.Host.Add(1, 2)"),
              EndsWith("attempt to call a finalised host function"));
}

}  // namespace
}  // namespace gh::lua::host_internals_test
