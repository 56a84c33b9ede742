// The catalogue: what the builders bound, as the API reference and the
// registry's checks read it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/lua/api_signature.h"
#include "platform/lua/lua_fixture.h"

namespace gh::lua {
namespace {

// Binds sample classes, an enum, callback kinds and events, then reads back the catalogue which
// those bindings fill. The fixture's constructor does the registration, so the tests only look up
// entries and compare names, kinds and signatures. Type names are worked out against the context,
// since they depend on what is bound there, and Params turns a whole signature into text for
// comparison. A few checks also evaluate Lua, to confirm that scripts see the same names.
struct Shape {
  virtual ~Shape() = default;
  float area = 0;
};
struct Square : Shape {
  Square() = default;
  explicit Square(int s) : side(s) {}
  int side = 1;
  int Side() const { return side; }
  void Grow(int by) { side += by; }
  bool Fits(const Square& other) const { return side <= other.side; }
};
// Spades is 4 although it is the second entry, so a check for 4 cannot pass by using its position.
enum class Suit { Hearts = 1, Spades = 4 };

// The binder is given the addresses of these two variables, so they have static storage and
// outlast every test's state.
int counter = 0;
Event<void(int)> changed;

// Joins the parameter types with commas, then adds the arrow and each result after a space.
// Without parameters the text begins with a space, as in " -> Geo.Square"; without results it ends
// at the arrow, as in "Geo.Square, int ->".
std::string Params(const Context& context, const ApiSignature& s) {
  std::string out;
  // Appends piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on " " + string.
  for (const ApiParam& p : s.params) {
    if (!out.empty()) out += ", ";
    out += p.type(context);
  }
  out += " ->";
  for (TypeNamer r : s.results) {
    out += ' ';
    out += r(context);
  }
  return out;
}

class CatalogueTest : public testing::LuaTest {
 protected:
  // The order of these calls is part of what is tested: modules, classes and callback kinds are
  // compared in the order they are registered here.
  CatalogueTest() {
    Binder b(state_);
    ModuleBuilder geo = b.Module("Geo");
    // Derived before base: its base is named once the base is bound.
    geo.Class<Square, Shape>("Square")
        .Constructor<>()
        .Constructor<int>()
        .Function("Grow", &Square::Grow)
        .Function(
            "Resize", [](Square& s, int n) { s.side = n; },
            [](Square& s, std::optional<std::string> n) { s.side = n ? int(n->size()) : 0; })
        .Function("Fits", &Square::Fits)
        .Function("Unit", [] { return std::make_shared<Square>(); })
        .Property("Side", &Square::Side)
        .Property("side", &Square::side, &Square::side);
    geo.Class<Shape>("Shape").Property("area", &Shape::area, &Shape::area);
    // The enum is catalogued as a static class whose entries are constants. It also gains
    // IntToEnum, which is not listed here.
    geo.Enum<Suit>("Suit", {{"Hearts", Suit::Hearts}, {"Spades", Suit::Spades}});
    // Filter and Accept share the signature bool(int). A C++ type with that signature is named
    // Filter, while a callback made by the Accept factory still reports Accept.
    b.Module("Geo.Util")
        .CallbackKind<bool(int)>("Filter")
        .CallbackKind<void(Suit)>("OnSuit")
        .CallbackKind<bool(int)>("Accept")
        .Function("Pick", [](Suit s, Callback<bool(int)> f) { return f(int(s)); })
        .Value("Version", 3);
    // Asking for Geo again adds to the existing module. Raw takes the lua_State itself, so it has
    // no typed parameters to describe and its signature is marked raw.
    b.Module("Geo")
        .StaticClass("Stats")
        .StaticProperty("Counter", &counter, &counter)
        .Event("Changed", &changed)
        .Function("Raw", [](lua_State*) { return 0; });
    // Registered again: the second wins in Lua, and the catalogue counts both.
    b.Module("Geo.Util").CallbackKind<bool(int)>("Filter");
  }

  const Catalogue& catalogue() { return state_.context().catalogue(); }
  const Context& context() { return state_.context(); }
};

TEST_F(CatalogueTest, ModulesClassesAndBasesInRegistrationOrder) {
  std::vector<std::string> modules;
  for (const ApiModule& m : catalogue().modules()) modules.push_back(m.path);
  // Both paths were passed to Module twice, yet each appears once, at the place of its first use.
  EXPECT_EQ(modules, (std::vector<std::string>{"Geo", "Geo.Util"}));

  const ApiModule* geo = catalogue().FindModule("Geo");
  ASSERT_TRUE(geo);
  std::vector<std::string> classes;
  for (const ApiClass* c : geo->classes)
    classes.push_back(c->info->fullName + (c->isStatic ? " static" : "") +
                      (c->isEnum ? " enum" : ""));
  EXPECT_EQ(classes, (std::vector<std::string>{"Geo.Square", "Geo.Shape", "Geo.Suit static enum",
                                               "Geo.Stats static"}));
  const ApiClass* square = catalogue().FindClass("Geo.Square");
  // The base must be set although Square was bound first. ASSERT stops the test here because the
  // next check dereferences it.
  ASSERT_TRUE(square && square->info->base);
  EXPECT_EQ(square->info->base->DisplayName(), "Geo.Shape");
  // Class tables name their class too.
  EXPECT_EQ(Eval<std::string>("tostring(Geo.Square) .. ' ' .. tostring(Geo.Stats)"),
            "Geo.Square Geo.Stats");
}

TEST_F(CatalogueTest, MembersWithTheirKindsAndSignatures) {
  const ApiClass* square = catalogue().FindClass("Geo.Square");
  ASSERT_TRUE(square);
  // For a function, overloads holds one Params text per overload in binding order; for a property
  // it holds the single type name. The writable flag is compared only for members that have a
  // type.
  struct Case {
    const char* name;
    MemberKind kind;
    std::vector<std::string> overloads;  // or the type of a property
    bool writable = false;
  };
  // Both constructors are gathered under New and take no object parameter, unlike methods such as
  // Grow. Side and side are separate members: the first has only a getter, the second also a
  // setter and so is writable.
  const std::vector<Case> cases = {
      {"New", MemberKind::Constructor, {" -> Geo.Square", "int -> Geo.Square"}},
      {"Grow", MemberKind::Function, {"Geo.Square, int ->"}},
      {"Resize", MemberKind::Function, {"Geo.Square, int ->", "Geo.Square, string? ->"}},
      {"Fits", MemberKind::Function, {"Geo.Square, Geo.Square -> boolean"}},
      {"Unit", MemberKind::Function, {" -> Geo.Square"}},
      {"Side", MemberKind::Property, {"int"}},
      {"side", MemberKind::Property, {"int"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ApiMember* m = square->Find(c.name);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, c.kind);
    std::vector<std::string> seen;
    if (m->type) {
      seen.push_back(m->type(context()));
      EXPECT_EQ(m->writable, c.writable);
    }
    for (SignatureMaker make : m->overloads) seen.push_back(Params(context(), make()));
    EXPECT_EQ(seen, c.overloads);
  }
  // Methods are told from class functions by their first parameter.
  EXPECT_EQ(square->Find("Grow")->overloads[0]().params[0].hostClass, &typeid(Square));
  EXPECT_EQ(square->Find("Unit")->overloads[0]().params.size(), 0u);

  const ApiClass* stats = catalogue().FindClass("Geo.Stats");
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->Find("Counter")->kind, MemberKind::StaticProperty);
  // The variable was passed twice in the binding, once for reading and once for writing, which
  // makes the property writable.
  EXPECT_TRUE(stats->Find("Counter")->writable);
  EXPECT_EQ(stats->Find("Changed")->kind, MemberKind::StaticEvent);
  EXPECT_EQ(stats->Find("Changed")->type(context()), "function(int)");
  EXPECT_TRUE(stats->Find("Raw")->overloads[0]().raw);

  // Enums are looked up by their C++ type, classes by the name scripts use. A constant's value is
  // kept as text, hence "4" and not 4.
  const ApiClass* suit = catalogue().FindEnum(typeid(Suit));
  ASSERT_TRUE(suit);
  EXPECT_EQ(suit->Find("Spades")->kind, MemberKind::Constant);
  EXPECT_EQ(suit->Find("Spades")->value, "4");
  EXPECT_TRUE(suit->Find("IntToEnum"));
}

TEST_F(CatalogueTest, TypesAreNamedAsScriptsSeeThem) {
  // Wrappers show in the name: optional adds "?", vector adds "[]", and a pointer leaves no trace.
  // Object is never bound here, so it falls back to its C++ name behind "unbound:".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {ApiTypeName<std::optional<Vec3>>(context()), "Vector3?"},
      {ApiTypeName<std::vector<Square*>>(context()), "Geo.Square[]"},
      {ApiTypeName<std::map<std::string, double>>(context()), "table<string, double>"},
      {ApiTypeName<Suit>(context()), "Geo.Suit"},
      {ApiTypeName<std::uint16_t>(context()), "ushort"},
      {ApiTypeName<Bytes>(context()), "bytes"},
      // A kind is named after its factory; an unregistered one by its shape.
      {ApiTypeName<Callback<bool(int)>>(context()), "Geo.Util.Filter"},
      {ApiTypeName<std::function<void(Suit)>>(context()), "Geo.Util.OnSuit"},
      {ApiTypeName<Callback<int(std::string)>>(context()), "function(string) -> int"},
      {ApiTypeName<Object>(context()), "unbound:gh::Object"},
  };
  for (const auto& [seen, expected] : cases) EXPECT_EQ(seen, expected);
}

TEST_F(CatalogueTest, CallbackKindsAndModuleFunctions) {
  const ApiModule* util = catalogue().FindModule("Geo.Util");
  ASSERT_TRUE(util);
  // Four registrations give three kinds, because the second Filter raises the count of the
  // existing entry instead of adding one.
  ASSERT_EQ(util->callbackKinds.size(), 3u);
  EXPECT_EQ(util->callbackKinds[0]->fullName, "Geo.Util.Filter");
  EXPECT_EQ(util->callbackKinds[0]->registrations, 2);
  EXPECT_EQ(util->callbackKinds[1]->registrations, 1);
  EXPECT_EQ(Params(context(), util->callbackKinds[1]->signature()), "Geo.Suit ->");
  // Plain values share this list with functions: Pick is at index 0 and Version at index 1, with
  // its value kept as text.
  ASSERT_EQ(util->functions.size(), 2u);
  EXPECT_EQ(Params(context(), util->functions[0].overloads[0]()),
            "Geo.Suit, Geo.Util.Filter -> boolean");
  EXPECT_EQ(util->functions[1].value, "3");

  // A factory's callback shows its own kind, also where kinds share a signature.
  EXPECT_THAT(Eval<std::string>("tostring(Geo.Util.Accept(function() end))"),
              ::testing::StartsWith("Geo.Util.Accept: "));
  // Pick converts Spades to 4 and passes it to the filter, which returns true for 4 alone.
  EXPECT_TRUE(
      Eval<bool>("Geo.Util.Pick(Geo.Suit.Spades, Geo.Util.Filter(function(n) return n == 4 end))"));
}

}  // namespace
}  // namespace gh::lua
