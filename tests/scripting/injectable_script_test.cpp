// Injectable scripts with real Lua peers: resolving, caching, calling and
// releasing hooks, "lua_stop", peers reachable through the behaviour, and
// the choice of the implementation object.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/lua/lua_fixture.h"
#include "scripting/injectable_script.h"
#include "scripting/injectable_script_lua_peer.h"
#include "scripting/lua_injectable_script.h"
#include "scripting/registry/lua_registrations.h"
#include "startup/events.h"

namespace Game {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// Exercises InjectableScript through a small hook interface whose default implementation forwards
// each hook to Lua by name. A test creates a behaviour, which picks its delegate on waking, and
// attaches a Lua table with SetLuaPeer, which looks up the names from LuaFunctionNames and caches
// the functions it finds. Calls go from delegate() through CallLua or InvokeLua to the cached
// function, which gets the peer as its first argument unless PushLuaSelf is overridden. Attached
// behaviours also listen for LuaStop on the shared global dispatcher, so the tests compare
// listener counts with a baseline.
class ITestHooks : public ILuaCallable {
 public:
  virtual void OnHit(int power) = 0;
  virtual bool CanShoot() = 0;
};

class TestHooksDefault : public ITestHooks {
 public:
  // Must run before a hook is called, since OnHit and CanShoot use script_ without checking it.
  // The pointer is borrowed from the behaviour, not owned.
  void SetScript(InjectableScript* script) override { script_ = script; }
  // "OnHit" twice: cached once.
  std::vector<std::string> LuaFunctionNames() const override {
    return {"OnHit", "CanShoot", "OnHit", "Missing"};
  }
  void OnHit(int power) override { script_->CallLua("OnHit", power); }
  // InvokeLua returns whether a hook was found, and answer carries what it gave. A hook that
  // raises an error still counts as found with answer reset to false, so CanShoot is then false;
  // the built-in true applies only when there is no hook.
  bool CanShoot() override {
    bool answer = false;
    return script_->InvokeLua("CanShoot", answer) ? answer : true;  // no hook: the built-in answer
  }
  InjectableScript* script_ = nullptr;
};

// Still an ITestHooks, so a TestScript accepts it. The different name list lets a test tell that
// this class was chosen.
class TrainingHooks : public TestHooksDefault {
 public:
  std::vector<std::string> LuaFunctionNames() const override { return {"OnTraining"}; }
};

// Implements ILuaCallable but not ITestHooks: it can be registered and created by name, yet the
// cast to the interface TestScript needs must fail.
class WrongHooks : public ILuaCallable {
 public:
  void SetScript(InjectableScript*) override {}
  std::vector<std::string> LuaFunctionNames() const override { return {}; }
};

using TestScriptBase = InjectableScriptOf<ITestHooks, TestHooksDefault>;

class TestScript : public TestScriptBase {
 public:
  TestScript() : TestScriptBase("TestScript") {}
};

// Passes itself, not its peer, as the first argument of hooks.
class SelfScript : public TestScript {
 public:
  void PushLuaSelf(lua_State* L) const override { PushSelfObject(L); }
};

// Counts listeners across the whole global dispatcher, not those of one script, so a result means
// something only relative to baseline_.
size_t LuaStopListeners() {
  return Events::Global().ListenerCount(EventNames::LuaStop);
}

class InjectableScriptTest : public gh::lua::testing::LuaTest {
 protected:
  void SetUp() override {
    gh::lua::Binder b(state_);
    RegisterEventsLua(b);
    RegisterInjectableScriptLua(b);
    BindInjectableScriptOf<ITestHooks, TestHooksDefault>(
        b, "InjectableScript_Test_ITestHooks_Test_TestHooksDefault");
    b.Module("Test").Class<TestScript, TestScriptBase>("TestScript");
    b.Module("Test").Class<SelfScript, TestScript>("SelfScript");
    // Gives the peer class the state it needs to make a peer's fields reachable through its
    // behaviour. The setting is static, so TearDown has to clear it.
    InjectableScriptLuaPeer::InitWithLuaState(&state_);
    DelegateFactoryRegistry::Instance().Register<TrainingHooks>("Test.TrainingHooks");
    DelegateFactoryRegistry::Instance().Register<WrongHooks>("Test.WrongHooks");
    // Taken after all the binding, so that listeners added by the setup itself are not mistaken
    // for those of a script under test.
    baseline_ = LuaStopListeners();
  }
  // The state pointer and the registered names are static data that outlive the fixture. Left in
  // place, they would carry over into the next test, the pointer referring to a state that no
  // longer exists.
  void TearDown() override {
    InjectableScriptLuaPeer::InitWithLuaState(nullptr);
    DelegateFactoryRegistry::Instance().Unregister("Test.TrainingHooks");
    DelegateFactoryRegistry::Instance().Unregister("Test.WrongHooks");
  }

  template <class S = TestScript>
  S& NewScript(std::string delegateTypeName = "") {
    gh::GameObject& object = world_.CreateGameObject("scripted");
    // The object is inactive while the component is added, because waking picks the
    // implementation. DelegateTypeName has to be set before that happens.
    object.SetActive(false);
    S& script = object.AddComponent<S>();
    script.DelegateTypeName = std::move(delegateTypeName);
    object.SetActive(true);  // wakes it
    return script;
  }
  // Evaluates a Lua expression to a table reference by running it as a "return ..." chunk.
  // lua_call is unprotected, so the expression must be one that does not raise an error.
  gh::lua::TableRef Table(std::string_view expression) {
    std::string chunk = "return " + std::string(expression);
    luaL_loadbuffer(L, chunk.data(), chunk.size(), "peer");
    lua_call(L, 0, 1);
    // The reference is taken while the table is still on the stack; for a temporary such as "{}",
    // it is what keeps the table alive after the pop.
    gh::lua::TableRef t = gh::lua::TableRef::FromStack(L, -1);
    lua_pop(L, 1);
    return t;
  }
  void Expose(InjectableScript& script, const char* name) {
    gh::lua::Push(L, &script);
    lua_setglobal(L, name);
  }

  gh::World world_;
  size_t baseline_ = 0;
};

TEST_F(InjectableScriptTest, WithoutAPeerHooksAnswerFalseAndNoLuaRuns) {
  TestScript& script = NewScript();
  ASSERT_NE(script.delegate(), nullptr);
  EXPECT_FALSE(script.CallLua("OnHit", 1));
  // Starts as true so that the false checked below can only come from InvokeLua, which writes the
  // default even when it finds no hook.
  bool result = true;
  EXPECT_FALSE(script.InvokeLua("CanShoot", result));
  EXPECT_FALSE(result);
  EXPECT_TRUE(script.delegate()->CanShoot());  // the built-in answer
  EXPECT_EQ(LuaStopListeners(), baseline_);
}

TEST_F(InjectableScriptTest, HooksAreResolvedOnceAndCalledWithThePeerAsSelf) {
  TestScript& script = NewScript();
  Run("peer = {hits = 0} function peer.OnHit(self, power) self.hits = self.hits + power end "
      "function peer.CanShoot(self) return self.hits > 2 end");
  script.SetLuaPeer(Table("peer"));
  EXPECT_EQ(script.LuaFunctionCount(), 2u);  // OnHit listed twice, Missing absent
  // hits becomes 2, and 2 > 2 is false. The next hit of 1 makes it 3, so CanShoot turns true.
  script.delegate()->OnHit(2);
  EXPECT_FALSE(script.delegate()->CanShoot());
  script.delegate()->OnHit(1);
  EXPECT_TRUE(script.delegate()->CanShoot());
  // Replacing a field after SetLuaPeer does not change the cached hook.
  Run("peer.OnHit = function() error('not cached') end");
  // Runs the function cached by SetLuaPeer, so hits goes from 3 to 4 and the replacement that
  // raises an error is never reached.
  EXPECT_TRUE(script.CallLua("OnHit", 1));
  EXPECT_EQ(Eval<int>("peer.hits"), 4);
  EXPECT_EQ(log_.Count(gh::LogLevel::Error), 0u);
}

TEST_F(InjectableScriptTest, AFailingHookAnswersTrueWithTheDefaultAndLogsOneError) {
  TestScript& script = NewScript();
  Run("peer = {CanShoot = function() error('cannot decide') end}");
  script.SetLuaPeer(Table("peer"));
  bool result = true;
  EXPECT_TRUE(script.InvokeLua("CanShoot", result));
  EXPECT_FALSE(result);
  // The unfiltered count shows that the failure is logged once in total; the filtered one shows
  // that this entry carries the Lua message.
  EXPECT_EQ(log_.Count(gh::LogLevel::Error), 1u);
  EXPECT_EQ(log_.Count(gh::LogLevel::Error, "cannot decide", "TestScript"), 1u);
  // A result that does not convert gives the default too.
  Run("peer2 = {CanShoot = function() return 'yes' end}");
  script.SetLuaPeer(Table("peer2"));
  EXPECT_TRUE(script.InvokeLua("CanShoot", result));
  EXPECT_TRUE(result);  // any value but nil and false is true in Lua
  // Starts at 5 so that 0 proves the default was written: 'seven' does not convert to an int, and
  // the old value must not remain.
  int number = 5;
  Run("peer3 = {CanShoot = function() return 'seven' end}");
  script.SetLuaPeer(Table("peer3"));
  EXPECT_TRUE(script.InvokeLua("CanShoot", number));
  EXPECT_EQ(number, 0);
}

TEST_F(InjectableScriptTest, HostExceptionsInHandlesAreLoggedAndAnswerTrue) {
  TestScript& script = NewScript();
  Run("peer = {CanShoot = function() return true end}");
  script.SetLuaPeer(Table("peer"));
  // TryCallLua hands the cached function to a host callable. True means only that the hook exists;
  // an exception from the callable is logged and does not reach the caller.
  EXPECT_TRUE(script.TryCallLua(
      "CanShoot", [](const gh::lua::FunctionRef&) { throw std::runtime_error("handle broke"); }));
  int result = 3;
  EXPECT_TRUE(script.TryInvokeLua(
      "CanShoot",
      [](const gh::lua::FunctionRef&) -> int { throw std::runtime_error("handle broke again"); },
      result));
  EXPECT_EQ(result, 0);
  // Here the callable invokes the hook itself and maps its answer: the Lua function returns true,
  // so r is true and result becomes 10.
  EXPECT_TRUE(script.TryInvokeLua(
      "CanShoot",
      [](const gh::lua::FunctionRef& f) {
        bool r = false;
        f.Invoke(r);
        return r ? 10 : 20;
      },
      result));
  EXPECT_EQ(result, 10);
  EXPECT_FALSE(script.TryCallLua("Missing", [](const gh::lua::FunctionRef&) {}));
  // The text "handle broke" also occurs in "handle broke again", so this one filter covers both
  // exceptions.
  EXPECT_EQ(log_.Count(gh::LogLevel::Error, "handle broke"), 2u);
}

TEST_F(InjectableScriptTest, SettingAPeerTwiceLeavesOneListenerAndTheSecondPeersHooks) {
  TestScript& script = NewScript();
  Run("first = {CanShoot = function() return false end} second = {OnHit = function(self) self.hit "
      "= true end}");
  script.SetLuaPeer(Table("first"));
  script.SetLuaPeer(Table("second"));
  // The second SetLuaPeer must not add a second listener, or a single LuaStop would reach this
  // script twice.
  EXPECT_EQ(LuaStopListeners(), baseline_ + 1);
  EXPECT_TRUE(script.ListensToLuaStop());
  // Hooks are replaced, not merged: CanShoot came from the first table, and the second does not
  // define it.
  EXPECT_FALSE(script.HasLuaFunction("CanShoot"));
  EXPECT_TRUE(script.CallLua("OnHit", 0));
  EXPECT_TRUE(Eval<bool>("second.hit"));

  script.SetLuaPeer({});  // detach
  EXPECT_EQ(LuaStopListeners(), baseline_);
  EXPECT_EQ(script.LuaFunctionCount(), 0u);
  EXPECT_FALSE(script.CallLua("OnHit", 0));
  EXPECT_FALSE(script.peerTable());
}

TEST_F(InjectableScriptTest, LuaStopReleasesHooksButKeepsThePeerUntilTheNextSetLuaPeer) {
  TestScript& script = NewScript();
  Run("peer = {OnHit = function(self, n) self.last = n end}");
  script.SetLuaPeer(Table("peer"));
  // Stopping Lua drops the cached functions, the script's listener and the shared peer function,
  // but not the reference to the peer table.
  Events::DispatchGlobalEvent(EventNames::LuaStop);
  EXPECT_FALSE(script.CallLua("OnHit", 1));
  EXPECT_TRUE(script.peerTable());
  EXPECT_EQ(LuaStopListeners(), baseline_);
  EXPECT_FALSE(InjectableScriptLuaPeer::HasPeerFunction());

  // LuaStop cleared the shared peer function, so the state is supplied again before the peer is
  // attached; SetLuaPeer then caches the hooks and they answer once more.
  InjectableScriptLuaPeer::InitWithLuaState(&state_);
  script.SetLuaPeer(Table("peer"));
  EXPECT_TRUE(script.CallLua("OnHit", 8));
  EXPECT_EQ(Eval<int>("peer.last"), 8);
}

TEST_F(InjectableScriptTest, ThePeersFieldsAreReachedThroughTheBehaviourFromLua) {
  TestScript& script = NewScript();
  Expose(script, "script");
  Run("peer = {speed = 4, OnHit = function(self, n) self.got = n end} script:SetLuaPeer(peer)");
  // Only names from LuaFunctionNames are cached, so speed is not counted although it is in the
  // table.
  EXPECT_EQ(script.LuaFunctionCount(), 1u);
  // speed is not a member of the host class. The read falls through the behaviour to its peer.
  EXPECT_EQ(Eval<int>("script.speed"), 4);
  EXPECT_TRUE(Eval<bool>("script:CallLua('OnHit') == true and script:CallLua('Nope') == false"));
  EXPECT_TRUE(Eval<bool>("peer.got == nil"));  // the one-argument form passes only luaSelf
  EXPECT_TRUE(Eval<bool>("script.DelegateTypeName == ''"));
  // Without the peer-attaching function, hooks still resolve but fields are not reachable.
  InjectableScriptLuaPeer::InitWithLuaState(nullptr);
  TestScript& other = NewScript();
  Expose(other, "other");
  Run("other:SetLuaPeer({width = 2, OnHit = function() end})");
  EXPECT_TRUE(other.HasLuaFunction("OnHit"));
  EXPECT_TRUE(Eval<bool>("other.width == nil"));
}

TEST_F(InjectableScriptTest, ABehaviourCanBeItsOwnLuaSelf) {
  SelfScript& script = NewScript<SelfScript>();
  Expose(script, "fish");
  Run("fish:SetLuaPeer({OnHit = function(self, n) seenSelf = self lastHit = n end})");
  script.delegate()->OnHit(3);
  script.delegate()->OnHit(4);
  // rawequal bypasses any __eq metamethod, so self must be the very value stored in fish, not just
  // one that compares equal.
  EXPECT_TRUE(Eval<bool>("rawequal(seenSelf, fish) and lastHit == 4"));
}

// A peer that is an instance of a Lua class: its hooks and, through the
// behaviour, its methods and defaults come from the class.
TEST_F(InjectableScriptTest, PeersWithInheritedHooksResolveThroughMetatables) {
  TestScript& script = NewScript();
  Expose(script, "script");
  Run(R"(
    Base = {speed = 3, DelegateTypeName = "inherited"}
    Base.__index = Base
    function Base.CanShoot() return true end
    function Base:Faster() self.speed = self.speed + 1 return self.speed end
    peer = setmetatable({}, Base)
  )");
  script.SetLuaPeer(Table("peer"));
  EXPECT_FALSE(script.delegate()->CanShoot() == false);
  // The built-in CanShoot also answers true, so this check is what shows that the hook was found
  // through Base.
  EXPECT_TRUE(script.HasLuaFunction("CanShoot"));
  EXPECT_EQ(Eval<int>("script:Faster()"), 4);  // read through Base, written to the peer
  // rawget skips the metatable, which proves that Faster stored 4 in peer itself and left the
  // class default of 3 untouched.
  EXPECT_TRUE(Eval<bool>("rawget(peer, 'speed') == 4 and Base.speed == 3"));
  // The peer's own fields, then the host's members, then what the peer inherits.
  EXPECT_TRUE(Eval<bool>("script.DelegateTypeName == ''"));
  EXPECT_TRUE(Eval<bool>("script.missing == nil"));
  // A peer whose class leads back to the behaviour is an error, not a hang.
  Run("setmetatable(peer, {__index = script})");
  // The lookup goes from the behaviour to its peer, then through __index back to the behaviour,
  // and repeats until Lua reports the overflow.
  EXPECT_THAT(ErrorOf("return script.missing"), HasSubstr("stack overflow"));
}

TEST_F(InjectableScriptTest, DestroyingTheBehaviourReleasesEverythingAndLuaSeesItDestroyed) {
  TestScript& script = NewScript();
  Expose(script, "script");
  Run("script:SetLuaPeer({OnHit = function() end})");
  EXPECT_EQ(LuaStopListeners(), baseline_ + 1);
  // The host reference must not be used after this. The Lua global still exists, and calling
  // through it has to raise an error that names the class.
  world_.DestroyImmediate(script.gameObject());
  EXPECT_EQ(LuaStopListeners(), baseline_);
  EXPECT_THAT(ErrorOf("script:CallLua('OnHit')"),
              EndsWith("attempt to use a destroyed Test.TestScript"));

  // A behaviour that never woke leaves no listener behind either.
  gh::GameObject& sleeping = world_.CreateGameObject("asleep");
  sleeping.SetActive(false);
  TestScript& asleep = sleeping.AddComponent<TestScript>();
  asleep.SetLuaPeer(Table("{}"));
  EXPECT_EQ(LuaStopListeners(), baseline_ + 1);
  world_.DestroyImmediate(sleeping);
  EXPECT_EQ(LuaStopListeners(), baseline_);
  // No script listener is left at this point, so the event must not reach either of the destroyed
  // behaviours.
  Events::DispatchGlobalEvent(EventNames::LuaStop);
}

TEST_F(InjectableScriptTest, TheImplementationIsTheNamedClassOrTheDefault) {
  TestScript& training = NewScript("Test.TrainingHooks");
  EXPECT_NE(dynamic_cast<TrainingHooks*>(training.delegate()), nullptr);
  EXPECT_EQ(training.LuaFunctionNames(), std::vector<std::string>{"OnTraining"});
  // Shows that the behaviour passed itself to SetScript on the implementation it created, which
  // the forwarding hooks depend on.
  EXPECT_EQ(static_cast<TestHooksDefault*>(training.delegate())->script_, &training);

  // An unregistered name falls back to the default implementation, so hooks keep working; the
  // problem shows up as one warning and one error in the log.
  TestScript& missing = NewScript("Test.NoSuchHooks");
  EXPECT_NE(dynamic_cast<TestHooksDefault*>(missing.delegate()), nullptr);
  EXPECT_EQ(dynamic_cast<TrainingHooks*>(missing.delegate()), nullptr);
  EXPECT_EQ(log_.Count(gh::LogLevel::Warning, "Cannot find Type with name Test.NoSuchHooks",
                       "TestScript"),
            1u);
  EXPECT_EQ(log_.Count(gh::LogLevel::Error, "Cannot create instance with type", "TestScript"), 1u);

  // A known class of the wrong type gets no such fallback: the delegate stays null, and CallLua
  // must still answer false without one.
  TestScript& wrong = NewScript("Test.WrongHooks");
  EXPECT_EQ(wrong.delegate(), nullptr);
  EXPECT_EQ(log_.Count(gh::LogLevel::Error, "Invalid cast", "TestScript"), 1u);
  EXPECT_FALSE(wrong.CallLua("OnHit", 1));

  Expose(training, "training");
  Run("training.DelegateTypeName = 'Test.Other'");
  EXPECT_EQ(training.DelegateTypeName, "Test.Other");
}

}  // namespace
}  // namespace Game
