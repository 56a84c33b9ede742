// Host objects, callbacks and handles pushed, checked and kept from inside
// coroutines: scripts sequence their work in coroutines, so every operation
// of the binding layer must work on whichever thread of the state called it.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/lua/lua_fixture.h"

namespace gh::lua {
namespace {

using testing::LuaTest;

// Pushes objects, keeps callbacks, adds event handlers and calls back into Lua while a coroutine
// is the running thread, then checks the outcome from the main thread. The fixture owns the Node
// objects in nodes_ and holds a Lua predicate in kept_ and a table in held_, so things made in a
// coroutine can be used after it ends. Host functions bound in SetUp carry values between scripts
// and these fields. The event at namespace scope is shared by the tests and is emptied before each
// one.
struct Item {
  int value = 0;
};
struct Node;
// A part of an engine object without being one (as a transform is).
struct Part {
  Node* owner;
};
struct Node : Object {
  std::string name = "node";
  // Points back at the enclosing Node, so a Node must stay at one address for its part to remain
  // correct.
  Part part{this};
  Event<void(int)> OnPoke;
};

Event<void(std::string)> shouted;

class CoroutineTest : public LuaTest {
 protected:
  void SetUp() override {
    shouted.Clear();
    Binder b(state_);
    b.Module("System").CallbackKind<bool(int)>("Predicate_int");
    auto part = b.Module("Test").Class<Part>("Part");
    // A Part has no lifetime token of its own, so this hook supplies the token of the Node that
    // contains it. The pointer arrives untyped and must really be a Part.
    part.info().ownerLifetime = [](const void* p) {
      return static_cast<const Part*>(p)->owner->LifetimeToken();
    };
    // The reference return type has to be written out; a deduced one would be Node by value, not
    // the owner itself.
    part.Property("owner", [](Part& p) -> Node& { return *p.owner; });
    b.Module("Test")
        .Class<Node>("Node")
        .Property("name", &Node::name, &Node::name)
        .Property("part", [](Node& n) -> Part& { return n.part; })
        .Event("OnPoke", &Node::OnPoke);
    b.Module("Test").Class<Item>("Item").Constructor<>().Property("value", &Item::value,
                                                                  &Item::value);
    b.Module("Test")
        .StaticClass("Host")
        .Function("Find",
                  [this](const std::string& name) -> Node* {
                    // The script gets a pointer to the first match, or null if there is none;
                    // ownership stays with nodes_.
                    for (auto& n : nodes_)
                      if (n->name == name) return n.get();
                    return nullptr;
                  })
        .Function("Make",
                  [this](const std::string& name) -> Node& {
                    // Each Node is allocated separately, so references returned earlier stay valid
                    // when the vector grows.
                    nodes_.push_back(std::make_unique<Node>());
                    nodes_.back()->name = name;
                    return *nodes_.back();
                  })
        .Function("Keep", [this](Callback<bool(int)> cb) { kept_ = std::move(cb); })
        .Function("Kept", [this] { return kept_; })
        .Function("Ask", [this](int n) { return kept_(n); })
        .Function("Echo", [](const std::any& payload) { return payload; })
        .Function("Many",
                  [](int n) {
                    // n must not be negative, since the cast would turn it into a huge size. The
                    // values run from 0 to n - 1, so in Lua many[300] is 299.
                    std::vector<int> out(static_cast<size_t>(n));
                    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = i;
                    return out;
                  })
        .Function("Hold", [this](TableRef t) { held_ = std::move(t); })
        .Event("Shouted", &shouted);
  }

  std::vector<std::unique_ptr<Node>> nodes_;
  Callback<bool(int)> kept_;
  TableRef held_;
};

TEST_F(CoroutineTest, EngineObjectsPartsAndValueObjectsPushedInsideACoroutine) {
  // Made on the main thread, so the rawequal check below shows that a coroutine receives the same
  // userdata and not a second one.
  Run("outer = Test.Host.Make('a')");
  // The yield splits the work over two steps, so objects are pushed both before and after the
  // coroutine has been suspended.
  Run(R"(
    results = {}
    local step = coroutine.wrap(function()
      local a = Test.Host.Find('a')
      local b = Test.Host.Make('b')
      local again = Test.Host.Find('b')
      results.same = rawequal(a, outer) and rawequal(b, again)
      coroutine.yield()
      results.part = a.part.owner.name
      results.item = Test.Item.New()
      results.item.value = 4
      gh.setpeer(b, {tag = 'inner'})
    end)
    step()
    step()
  )");
  EXPECT_TRUE(Eval<bool>("results.same"));
  // The part crosses from the coroutine to the main thread, and its owner is then read on both
  // sides.
  Run("co = coroutine.create(function() local p = Test.Host.Find('a').part coroutine.yield(p) "
      "return p.owner.name end) ok1, p = coroutine.resume(co) ok2, name = coroutine.resume(co)");
  EXPECT_TRUE(Eval<bool>("ok1 and ok2 and name == 'a' and p.owner == outer"));
  // tag is not a bound property, so it can only come from the peer table set inside the coroutine.
  EXPECT_EQ(Eval<std::string>("Test.Host.Find('b').tag"), "inner");
}

TEST_F(CoroutineTest, CallbacksEventsPayloadsAndHandlesMadeInsideACoroutine) {
  // limit is a local of the coroutine's body, captured by the kept function. It must survive the
  // coroutine, so that later 4 > 3 gives true and 2 > 3 gives false.
  Run(R"(
    co = coroutine.create(function()
      local limit = 3
      Test.Host.Keep(function(n) return n > limit end)
      Test.Host.Shouted = Test.Host.Shouted + function(s) heard = s end
      local node = Test.Host.Make('n')
      node.OnPoke = node.OnPoke + function(n) poked = n end
      Test.Host.Hold({answer = 42})
      coroutine.yield(Test.Host.Kept(), Test.Host.Echo({1, 2}), Test.Host.Echo('text'))
    end)
    ok, kept, table, text = coroutine.resume(co)
    co = nil
  )");
  lua_gc(L, LUA_GCCOLLECT, 0);  // the coroutine is gone; what it made is not
  EXPECT_TRUE(Eval<bool>("ok and type(kept) == 'function' and table[2] == 2 and text == 'text'"));
  EXPECT_TRUE(kept_(4));
  EXPECT_FALSE(kept_(2));
  shouted("hey");
  nodes_.back()->OnPoke(7);
  EXPECT_EQ(Eval<std::string>("heard"), "hey");
  EXPECT_EQ(Eval<int>("poked"), 7);
  held_.Push(L);
  lua_getfield(L, -1, "answer");
  EXPECT_EQ(Get<int>(L, -1), 42);
  // Two values are on the stack by now, the held table and its field.
  lua_pop(L, 2);
}

TEST_F(CoroutineTest, HostCallsIntoLuaWhileACoroutineRunsAndManyResultsFit) {
  // The host calls the kept function on the main thread while the coroutine
  // is inside Test.Host.Ask: the callback cannot yield or resume its caller.
  Run(R"(
    co = coroutine.create(function()
      Test.Host.Keep(function(n)
        if n == 1 then coroutine.yield() end
        if n == 2 then resumed, resumeError = coroutine.resume(co) end
        return n == 3
      end)
      local r = {Test.Host.Ask(1), Test.Host.Ask(2), Test.Host.Ask(3)}
      local many = Test.Host.Many(300)
      return r[1], r[2], r[3], #many, many[300]
    end)
    ok, a, b, c, n, last = coroutine.resume(co)
  )");
  // Ask(1) fails because the callback cannot yield, and so returns the default false. In Ask(2)
  // the refused resume lets the function go on to n == 3, which is false; only Ask(3) gives true.
  EXPECT_TRUE(
      Eval<bool>("ok and a == false and b == false and c == true and n == 300 and "
                 "last == 299"));
  // Only the yield is logged: coroutine.resume reports its failure through return values and
  // raises nothing.
  EXPECT_EQ(log_.Count(LogLevel::Error, "yield"), 1u);
  EXPECT_TRUE(Eval<bool>("resumed == false and resumeError:find('cannot resume') ~= nil"));
  // Deep inside nested coroutines, with the main thread's stack nearly full.
  Run(R"(
    local function nest(n)
      if n == 0 then return Test.Host.Ask(3) and #Test.Host.Many(100) end
      return coroutine.wrap(nest)(n - 1)
    end
    deep = nest(50)
  )");
  // The predicate kept by the earlier coroutine still answers true for 3, so the "and" yields the
  // length 100, which is returned through 50 nested coroutines.
  EXPECT_EQ(Eval<int>("deep"), 100);
}

}  // namespace
}  // namespace gh::lua
