// Classes, static classes, properties, overloads, constructors, host
// objects, peers and errors, as scripts see them.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/object.h"
#include "platform/lua/lua_fixture.h"

namespace gh::lua {
namespace {

using testing::EndsWith;
using testing::LuaTest;

// A value class (made by New, owned by Lua and host together).
struct Counter {
  Counter() = default;
  explicit Counter(int start) : value(start) {}
  Counter(std::string n, int start) : value(start), name(std::move(n)) {}
  // Makes Counter polymorphic, so that a SpecialCounter can be told apart and destroyed through a
  // Counter pointer.
  virtual ~Counter() = default;
  int value = 0;
  std::string name;
  void Add(int n) { value += n; }
  int Get() const { return value; }
  // Out parameters come back as further results.
  std::tuple<bool, int> TryDivide(int by) const {
    if (by == 0) return {false, 0};
    return {true, value / by};
  }
};
struct SpecialCounter : Counter {
  int Twice() const { return value * 2; }
};

// An engine object (referenced by Lua, never owned).
struct Probe : Object {
  std::string label = "probe";
  float speed = 1;
  const std::string& Label() const { return label; }
  void SetLabel(std::string s) { label = std::move(s); }
};
// Not registered in SetUp, so that a test can bind it while an instance is already known to Lua.
struct FastProbe : Probe {
  int Boost() const { return 7; }
};

int destructions = 0;
// Put on the stack of a bound function that fails, it shows whether C++ destructors ran before the
// error reached Lua.
struct CountsDestruction {
  ~CountsDestruction() { ++destructions; }
};

// A global because the binder takes its address: scripts write straight into it, which is why
// SetUp restores the value before each test.
std::string configUrl = "http://a";

class BinderTest : public LuaTest {
 protected:
  void SetUp() override {
    destructions = 0;
    configUrl = "http://a";
    Binder b(state_);
    ModuleBuilder test = b.Module("Test");
    // Derived before base: the base is linked when it is registered.
    test.Class<SpecialCounter, Counter>("SpecialCounter")
        .Constructor<>()
        .Function("Twice", &SpecialCounter::Twice);
    test.Class<Counter>("Counter")
        .Constructor<>()
        .Constructor<int>()
        .Constructor<std::string, int>()
        .Function("Add", &Counter::Add)
        .Function("Get", &Counter::Get)
        .Function("TryDivide", &Counter::TryDivide)
        .Function(
            "Set", [](Counter& c, int v) { c.value = v; },
            [](Counter& c, std::string s) { c.name = s; },
            [](Counter& c, std::string s, int v) {
              c.name = s;
              c.value = v;
            })
        .Function("Fail",
                  [](Counter&) {
                    CountsDestruction guard;
                    throw std::runtime_error("counter failed");
                  })
        .Function("CheckInside",
                  [](lua_State* L) {
                    CountsDestruction guard;
                    lua_pushnumber(L,
                                   Check<int>(L, 1) * 2);  // a Lua error unwinds through this frame
                    return 1;
                  })
        .Property("value", &Counter::value, &Counter::value)
        .Property("name", &Counter::name);
    // label goes through a getter and a setter, speed directly through member pointers. Where only
    // the getter is given, as for Counter's name above, the property is read-only.
    test.Class<Probe>("Probe")
        .Property("label", &Probe::Label, &Probe::SetLabel)
        .Property("speed", &Probe::speed, &Probe::speed);
    test.StaticClass("Config")
        .StaticProperty("Url", &configUrl, &configUrl)
        .StaticProperty("Version", [] { return 3; })
        .Function("Echo", [](std::string s) { return s; })
        .Value("Limit", 10);
    test.Enum<LogLevel>("Level", {{"Debug", LogLevel::Debug}, {"Error", LogLevel::Error}});
  }
};

TEST_F(BinderTest, ConstructorsAreChosenByArgumentsAndReportMismatchesByFullName) {
  EXPECT_EQ(Eval<int>("Test.Counter.New():Get()"), 0);
  EXPECT_EQ(Eval<int>("Test.Counter.New(5):Get()"), 5);
  EXPECT_EQ(Eval<std::string>("Test.Counter.New('c', 2).name"), "c");
  // A string alone fits none of the three constructors: the int one needs a number and the string
  // one a second argument.
  EXPECT_THAT(ErrorOf("Test.Counter.New('c')"),
              EndsWith("invalid arguments to ctor method: Test.Counter.New"));
  EXPECT_THAT(ErrorOf("Test.Counter.New(1, 2, 3)"),
              EndsWith("invalid arguments to ctor method: Test.Counter.New"));
}

TEST_F(BinderTest, OverloadsAreChosenByCountAndTypeAndReportMismatchesByFullName) {
  // The argument's type picks the overload: 4 sets value, 'n' sets name, and neither touches the
  // other field.
  Run("c = Test.Counter.New() c:Set(4) c:Set('n') ");
  EXPECT_EQ(Eval<int>("c.value"), 4);
  EXPECT_EQ(Eval<std::string>("c.name"), "n");
  Run("c:Set('m', 9)");
  EXPECT_EQ(Eval<int>("c.value"), 9);
  EXPECT_THAT(ErrorOf("c:Set(true)"), EndsWith("invalid arguments to method: Test.Counter.Set"));
  // The 1 is not accepted as the string of the (string, int) overload, although Lua's own C
  // interface would convert it.
  EXPECT_THAT(ErrorOf("c:Set(1, 2)"), EndsWith("invalid arguments to method: Test.Counter.Set"));
  EXPECT_THAT(ErrorOf("Test.Counter.Set(1)"),
              EndsWith("invalid arguments to method: Test.Counter.Set"));
}

// Every integer parameter takes whole numbers within its type's range;
// anything else is the operation's standard error, and overloads are chosen
// by the same test.
TEST_F(BinderTest, IntegerParametersTakeOnlyWholeNumbersWithinTheirRange) {
  Binder(state_)
      .Module("Test")
      .StaticClass("Ints")
      .Function("I8", [](std::int8_t v) { return v; })
      .Function("U16", [](std::uint16_t v) { return v; })
      .Function("I32", [](std::int32_t v) { return v; })
      .Function("U32", [](std::uint32_t v) { return v; })
      .Function("I64", [](std::int64_t v) { return static_cast<double>(v); })
      .Function("U64", [](std::uint64_t v) { return static_cast<double>(v); })
      .Function("Level", [](LogLevel level) { return static_cast<int>(level); })
      .Function("Maybe", [](std::optional<int> v) { return v.value_or(-1); })
      .Function("Sum", [](std::vector<int> v) { return static_cast<int>(v.size()); })
      .Function(
          "Pick", [](int) { return std::string("int"); },
          [](double) { return std::string("double"); })
      .Function(
          "Only", [](int) { return 1; }, [](const std::string&) { return 2; });
  // Lua numbers are doubles, so the 64-bit cases use values a double holds exactly: 2^53 + 2 is
  // even and fits, 2^64 - 2^11 is the largest double below 2^64, and 2^63 is one past the signed
  // maximum. NaN (0/0) and the infinities are refused, while -0 counts as whole and the string
  // '12' converts.
  struct Case {
    const char* call;
    bool accepted;
  } cases[] = {
      {"I8(-128)", true},         {"I8(127)", true},       {"I8(128)", false},
      {"I8(-129)", false},        {"U16(65535)", true},    {"U16(65536)", false},
      {"U16(-1)", false},         {"I32(-2^31)", true},    {"I32(2^31 - 1)", true},
      {"I32(2^31)", false},       {"I32(3e9)", false},     {"I32(2.5)", false},
      {"I32(-0.5)", false},       {"I32(0/0)", false},     {"I32(1/0)", false},
      {"I32(-1/0)", false},       {"I32(-0)", true},       {"I32('12')", true},
      {"U32(4294967295)", true},  {"U32(2^32)", false},    {"U32(-5)", false},
      {"I64(-2^63)", true},       {"I64(2^53 + 2)", true}, {"I64(2^63)", false},
      {"U64(2^64 - 2^11)", true}, {"U64(2^64)", false},    {"U64(-1)", false},
      {"Level(3)", true},         {"Level(1.5)", false},   {"Maybe(nil)", true},
      {"Maybe(2)", true},         {"Maybe(2.5)", false},   {"Sum({1, 2})", true},
      {"Sum({1, 2.5})", false},   {"Only(2.5)", false},    {"Only('x')", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::string error = ErrorOf(std::string("return Test.Ints.") + c.call);
    if (c.accepted) {
      EXPECT_EQ(error, "<no error>");
    } else {
      std::string name = c.call;
      // "I8(128)" gives "I8", the method name that the error ends with.
      name = name.substr(0, name.find('('));
      EXPECT_THAT(error, EndsWith("invalid arguments to method: Test.Ints." + name));
    }
  }
  // 2 fits both overloads and goes to int, which is listed first; 2.5 fails the whole-number test
  // and is left to double.
  EXPECT_EQ(Eval<std::string>("Test.Ints.Pick(2)"), "int");
  EXPECT_EQ(Eval<std::string>("Test.Ints.Pick(2.5)"), "double");
  EXPECT_EQ(Eval<int>("Test.Ints.I8(-128)"), -128);
  // Properties, constructors and instance methods alike.
  EXPECT_THAT(ErrorOf("Test.Counter.New().value = 1.5"),
              EndsWith("invalid arguments to method: Test.Counter.value"));
  EXPECT_THAT(ErrorOf("Test.Counter.New(2^31)"),
              EndsWith("invalid arguments to ctor method: Test.Counter.New"));
  EXPECT_THAT(ErrorOf("Test.Counter.New():Add(0.25)"),
              EndsWith("invalid arguments to method: Test.Counter.Add"));
  EXPECT_NE(ErrorOf("Test.Ints.I32('x')").find("number expected, got string"), std::string::npos);
}

TEST_F(BinderTest, MethodsPropertiesAndOutParameters) {
  // The two ways of calling add up on one object: 10 + 5 + 1 = 16.
  Run("c = Test.Counter.New(10) c:Add(5) Test.Counter.Add(c, 1)");  // colon and dot with explicit
                                                                    // self
  EXPECT_EQ(Eval<int>("c:Get()"), 16);
  Run("c.value = 3");
  EXPECT_EQ(Eval<int>("c.value"), 3);
  // value is 3 here: 3 / 2 is 1 in integer division, and the division by 0 gives false and 0.
  Run("ok, q = c:TryDivide(2) bad, z = c:TryDivide(0)");
  EXPECT_TRUE(Eval<bool>("ok and q == 1 and bad == false and z == 0"));
  EXPECT_NE(ErrorOf("c.name = 'x'").find("property 'name' of Test.Counter is read-only"),
            std::string::npos);
  EXPECT_NE(
      ErrorOf("c.missing = 1").find("field or property 'missing' does not exist in Test.Counter"),
      std::string::npos);
  EXPECT_TRUE(Eval<bool>("c.missing == nil"));
  EXPECT_NE(ErrorOf("c:Add('x')").find("number expected, got string"), std::string::npos);
}

TEST_F(BinderTest, InheritedMembersAreFoundWhicheverClassWasRegisteredFirst) {
  // Add and value come from Counter, which SetUp registers after SpecialCounter: 0 + 4 + 1 = 5,
  // and Twice gives 10.
  Run("s = Test.SpecialCounter.New() s:Add(4) s.value = s.value + 1");
  EXPECT_EQ(Eval<int>("s:Twice()"), 10);
  EXPECT_TRUE(Eval<bool>(
      "Test.SpecialCounter.Add == Test.Counter.Add"));  // static access walks the bases too
  // A derived object passes where its base is expected.
  std::shared_ptr<Counter> host = Eval<std::shared_ptr<Counter>>("s");
  ASSERT_TRUE(host);
  EXPECT_EQ(host->value, 5);
}

TEST_F(BinderTest, HostExceptionsBecomeLuaErrorsAfterDestructorsRan) {
  EXPECT_THAT(ErrorOf("Test.Counter.New():Fail()"), EndsWith("counter failed"));
  // One failing call, one guard destroyed: the exception was turned into a Lua error after the
  // frame had unwound.
  EXPECT_EQ(destructions, 1);
  // CheckInside receives the Lua state itself, so index 1 is the caller's first argument; called
  // with a dot, it gets no Counter.
  EXPECT_NE(ErrorOf("Test.Counter.CheckInside('x')").find("number expected"), std::string::npos);
  EXPECT_EQ(destructions, 2);
  EXPECT_EQ(Eval<int>("Test.Counter.CheckInside(4)"), 8);
}

TEST_F(BinderTest, ValueObjectsAreSharedBetweenLuaAndHost) {
  auto host = std::make_shared<Counter>(1);
  Push(L, host);
  lua_setglobal(L, "c");
  Run("c:Add(1)");
  EXPECT_EQ(host->value, 2);
  std::shared_ptr<Counter> fromLua = Eval<std::shared_ptr<Counter>>("Test.Counter.New(7)");
  // Collects the userdata that Eval left behind. The host's pointer is then the only owner, hence
  // the use count of 1.
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(fromLua->value, 7);  // still owned by the host after Lua dropped it
  EXPECT_EQ(fromLua.use_count(), 1);
  // Equality is the host object's identity.
  Push(L, host);
  lua_setglobal(L, "again");
  EXPECT_TRUE(Eval<bool>("c == again and rawequal(c, again) == false"));
  // Both hold the value 2, so comparing contents would call them equal.
  EXPECT_FALSE(Eval<bool>("c == Test.Counter.New(2)"));
  EXPECT_NE(Eval<std::string>("tostring(c)").find("Test.Counter: "), std::string::npos);
}

TEST_F(BinderTest, EngineObjectsHaveOneUserdataTheirPeerAndAClearErrorOnceDestroyed) {
  auto probe = std::make_unique<Probe>();
  Push(L, probe.get());
  lua_setglobal(L, "p");
  // Pushing the same engine object again finds the existing userdata, unlike the shared value
  // object above, which got a second one.
  Push(L, probe.get());
  lua_setglobal(L, "p2");
  EXPECT_TRUE(Eval<bool>("rawequal(p, p2)"));
  Run("p.label = 'left' p.speed = 2.5");
  EXPECT_EQ(probe->label, "left");
  EXPECT_FLOAT_EQ(probe->speed, 2.5f);

  // The peer is a Lua table consulted next to the class: hits comes from it, while self.label
  // still reads the C++ object.
  Run("gh.setpeer(p, {hits = 3, Greet = function(self) return self.label end})");
  EXPECT_EQ(Eval<int>("p.hits"), 3);
  EXPECT_EQ(Eval<std::string>("p:Greet()"), "left");
  Run("p.extra = 'kept'");  // new fields go to the peer
  EXPECT_EQ(Eval<std::string>("gh.getpeer(p).extra"), "kept");
  Run("gh.setpeer(p, nil)");
  EXPECT_TRUE(Eval<bool>("p.hits == nil and gh.getpeer(p) == nil"));
  EXPECT_NE(ErrorOf("gh.setpeer({}, {})").find("host object expected"), std::string::npos);

  // The userdata outlives the C++ object; access to its members then raises an error, while
  // gh.isnull and tostring still work on it.
  probe.reset();
  EXPECT_THAT(ErrorOf("return p.label"), EndsWith("attempt to use a destroyed Test.Probe"));
  EXPECT_THAT(ErrorOf("p.speed = 1"), EndsWith("attempt to use a destroyed Test.Probe"));
  EXPECT_TRUE(Eval<bool>("gh.isnull(p) and gh.isnull(nil) and not gh.isnull(Test.Counter.New())"));
  EXPECT_EQ(Eval<std::string>("tostring(p)"), "Test.Probe (destroyed)");
  // The globals table is not a host object; Get answers with null instead of raising an error.
  EXPECT_EQ(Get<Probe*>(L, LUA_GLOBALSINDEX), nullptr);
}

// A part of an engine object (as a transform is of its game object): one
// userdata too, with the object's lifetime.
struct Wheel {
  // A Wheel is no Object itself; gameObject() is its link to the one whose lifetime it shares.
  explicit Wheel(Probe& owner) : owner_(&owner) {}
  Probe& gameObject() const { return *owner_; }
  int spokes = 12;

 private:
  Probe* owner_;
};
// As a member, the wheel is destroyed with the car. Its initializer may pass *this as a Probe
// because the base is complete by then.
struct Car : Probe {
  Wheel wheel{*this};
};

TEST_F(BinderTest, PartsOfEngineObjectsHaveOneUserdataAndTheirOwnersLifetime) {
  Binder(state_).Module("Test").Class<Wheel>("Wheel").Property("spokes", &Wheel::spokes);
  auto car = std::make_unique<Car>();
  Push(L, &car->wheel);
  lua_setglobal(L, "w");
  // By pointer or by reference, the same part yields the same userdata.
  PushReference(L, car->wheel);
  lua_setglobal(L, "again");
  EXPECT_TRUE(Eval<bool>("rawequal(w, again) and w.spokes == 12"));
  // Attached to w and read back through a fresh push, the peer shows that the part's userdata was
  // found again.
  Run("gh.setpeer(w, {flat = false})");
  Push(L, &car->wheel);
  lua_setglobal(L, "third");
  EXPECT_TRUE(Eval<bool>("third.flat == false"));
  car.reset();
  EXPECT_THAT(ErrorOf("return w.spokes"), EndsWith("attempt to use a destroyed Test.Wheel"));
}

// The userdata an object keeps for a state is that state's alone: another
// state (which may reuse the first one's memory once it closed) makes its own.
TEST_F(BinderTest, EachStateHasItsOwnUserdataOfAnObject) {
  auto probe = std::make_unique<Probe>();
  {
    State first;
    Binder(first).Module("Test").Class<Probe>("Probe");
    Push(first.L(), probe.get());
    EXPECT_NE(probe->scriptHandle().self, 0);
  }
  EXPECT_EQ(probe->scriptHandle().self, 0);  // a closed state leaves nothing in the object
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto other = std::make_unique<State>();
    Binder(*other).Module("Test").Class<Probe>("Probe").Property("label", &Probe::label);
    Push(other->L(), probe.get());
    lua_setglobal(other->L(), "p");
    // The same object goes to the fixture's state between two pushes to the other one. If the
    // object could remember just one userdata, the second push there would make a new one and
    // lua_rawequal would fail.
    Push(L, probe.get());
    lua_setglobal(L, "p");
    Push(other->L(), probe.get());
    EXPECT_EQ(Get<Probe*>(other->L(), -1), probe.get());
    // The stack of the other state now holds the userdata of the last push and, on top, the global
    // p; both are popped after the comparison.
    lua_getglobal(other->L(), "p");
    EXPECT_TRUE(lua_rawequal(other->L(), -1, -2));
    lua_pop(other->L(), 2);
    EXPECT_EQ(Eval<std::string>("p.label"), "probe");
  }
  EXPECT_EQ(Eval<Probe*>("p"), probe.get());
}

TEST_F(BinderTest, FunctionsScriptsAddToAClassReachItsInstances) {
  auto probe = std::make_unique<Probe>();
  Push(L, probe.get());
  lua_setglobal(L, "p");
  EXPECT_EQ(Eval<std::string>("p.label"), "probe");  // the class lookup is built
  // One function is assigned normally, the other goes in by rawset, which skips __newindex. Both
  // have to be found although the lookup was built before they existed.
  Run("function Test.Probe.Shout(self) return self.label:upper() end "
      "rawset(Test.Probe, 'Whisper', function(self) return self.label:lower() end)");
  EXPECT_EQ(Eval<std::string>("p:Shout() .. p:Whisper()"), "PROBEprobe");
  EXPECT_TRUE(Eval<bool>("p.Nothing == nil"));
}

TEST_F(BinderTest, AnObjectShowsItsMostDerivedBoundClassKeepingItsUserdata) {
  FastProbe fast;
  // The static type is Probe, so only the object's dynamic type can tell that it is a FastProbe.
  Probe* asBase = &fast;
  Push(L, asBase);  // FastProbe is not bound yet
  lua_setglobal(L, "p");
  Run("gh.setpeer(p, {tag = 'x'})");
  // Until FastProbe is bound, p appears as its nearest bound base, Probe.
  EXPECT_TRUE(Eval<bool>("p.Boost == nil"));
  Binder(state_)
      .Module("Test")
      .Class<FastProbe, Probe>("FastProbe")
      .Function("Boost", &FastProbe::Boost);
  // Pushing again moves the existing userdata to the newly bound class: p itself gains Boost and
  // keeps its peer.
  Push(L, asBase);
  lua_setglobal(L, "again");
  EXPECT_TRUE(
      Eval<bool>("rawequal(p, again) and p:Boost() == 7 and p.tag == 'x' and p.label == 'probe'"));
  EXPECT_EQ(Eval<FastProbe*>("p"), &fast);
}

TEST_F(BinderTest, StaticClassesEnumerationsAndConstants) {
  EXPECT_EQ(Eval<std::string>("Test.Config.Url"), "http://a");
  Run("Test.Config.Url = 'http://b'");
  EXPECT_EQ(configUrl, "http://b");
  EXPECT_EQ(Eval<int>("Test.Config.Version"), 3);
  EXPECT_NE(
      ErrorOf("Test.Config.Version = 4").find("property 'Version' of Test.Config is read-only"),
      std::string::npos);
  // The length 3 is given because a std::string made from the bare literal would stop at the zero
  // byte; the zero must survive the way into C++ and back.
  EXPECT_EQ(Eval<std::string>("Test.Config.Echo('a\\0b')"), std::string("a\0b", 3));
  EXPECT_EQ(Eval<int>("Test.Config.Limit"), 10);
  EXPECT_EQ(Eval<int>("Test.Level.Error"), 3);
  EXPECT_EQ(Eval<int>("Test.Level.IntToEnum(3)"), 3);
  Run("function Test.Config.Helper() return 'mine' end");  // scripts may add to class tables
  EXPECT_EQ(Eval<std::string>("Test.Config.Helper()"), "mine");
}

TEST_F(BinderTest, AClassCanShareItsNameWithAModule) {
  Binder b(state_);
  b.Module("Root.Click").Function("Factory", [] { return 1; });
  // The class takes a name under which a module table already exists; Factory must remain
  // reachable in it.
  b.Module("Root").Class<Probe>("Click");
  EXPECT_EQ(Eval<int>("Root.Click.Factory()"), 1);
  auto probe = std::make_unique<Probe>();
  Push(L, probe.get());
  lua_setglobal(L, "p");
  EXPECT_EQ(Eval<std::string>("tostring(p):sub(1, 11)"), "Root.Click:");
}

}  // namespace
}  // namespace gh::lua
