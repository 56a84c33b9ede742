// Templates instantiated by name, with editor-set fields and references.
#include <gtest/gtest.h>

#include "platform/engine/world.h"

namespace gh::template_test {
namespace {

// Templates give the mode as a number, so "mode": 1 must arrive as Fast.
enum class Mode { Slow = 0, Fast = 1 };

// Has a field of each kind the tests set from JSON: numbers, a flag, text, vectors, an enum, lists
// and references. The defaults of speed, count, on and mode differ from what the Cart template
// sets, so a skipped field would be noticed.
struct Spinner : Behaviour {
  float speed = 0;
  int count = 0;
  bool on = false;
  std::string label;
  Vec3 axis{0};
  Color tint;
  Mode mode = Mode::Slow;
  std::vector<float> steps;
  GameObject* target = nullptr;
  Spinner* buddy = nullptr;
  std::vector<GameObject*> parts;
  bool sawTargetInAwake = false;
  // Records whether the reference was already in place when Awake ran; reading target later could
  // not tell the two orders apart.
  void Awake() override { sawTargetInAwake = target != nullptr; }
};

class TemplateTest : public testing::Test {
 protected:
  // The strings given here are the names the JSON must use for the type and its fields. Each test
  // gets a new fixture and so a new world, which is why the registration is repeated for each one
  // and must come before Instantiate.
  void SetUp() override {
    world.components()
        .Register<Spinner>("Spinner")
        .Field("speed", &Spinner::speed)
        .Field("count", &Spinner::count)
        .Field("on", &Spinner::on)
        .Field("label", &Spinner::label)
        .Field("axis", &Spinner::axis)
        .Field("tint", &Spinner::tint)
        .Field("mode", &Spinner::mode)
        .Field("steps", &Spinner::steps)
        .Field("target", &Spinner::target)
        .Field("buddy", &Spinner::buddy)
        .Field("parts", &Spinner::parts);
  }
  World world;
};

TEST_F(TemplateTest, BuildsHierarchyWithFieldsAndReferences) {
  // Cart nests Wheel under Body, giving it its own name and position. The paths start at Cart, so
  // "Body/Front" reaches into the nested template and "." is Cart itself. The same path serves
  // target and buddy: the field's type decides whether the object or its Spinner is stored.
  world.templates().AddFromText(R"({"templates": [
    {"name": "Wheel", "tag": "Wheel", "components": [{"type": "Spinner", "fields": {"speed": 2}}]},
    {"name": "Cart", "layer": "Carts", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Spinner", "fields": {
        "speed": 1.5, "count": 4, "on": true, "label": "cart", "axis": [0, 1, 0], "tint": [1, 0, 0],
        "mode": 1, "steps": [0.5, 1], "target": {"ref": "Body/Front"}, "buddy": {"ref": "Body/Front"},
        "parts": [{"ref": "Body"}, {"ref": "."}]}}],
     "children": [
       {"name": "Body", "children": [{"template": "Wheel", "name": "Front", "position": [0, 0, 1]}]}
     ]}
  ]})");
  GameObject& cart = world.Instantiate("Cart");
  auto* s = cart.GetComponent<Spinner>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->TypeName(), "Spinner");
  EXPECT_FLOAT_EQ(s->speed, 1.5f);
  EXPECT_EQ(s->count, 4);
  EXPECT_TRUE(s->on);
  EXPECT_EQ(s->label, "cart");
  // The template lists only three numbers for the tint; alpha comes out as 1.
  EXPECT_EQ(s->tint, (Color{1, 0, 0, 1}));
  EXPECT_EQ(s->mode, Mode::Fast);
  EXPECT_EQ(s->steps, (std::vector<float>{0.5f, 1}));
  GameObject* front = world.Find("Cart/Body/Front");
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(s->target, front);
  EXPECT_EQ(s->buddy, front->GetComponent<Spinner>());
  // Speed 2 is set only in Wheel, so this shows that the nested template brought its component
  // along.
  EXPECT_FLOAT_EQ(s->buddy->speed, 2.0f);
  EXPECT_EQ(front->tag(), "Wheel");
  EXPECT_EQ(s->parts, (std::vector<GameObject*>{world.Find("Cart/Body"), &cart}));
  EXPECT_TRUE(s->sawTargetInAwake);  // Awake runs after references are set
  EXPECT_EQ(cart.layer(), world.layers().NameToLayer("Carts"));
  EXPECT_NEAR(front->transform().position().x, 2.0f, 1e-4);  // (0,0,1) turned 90 degrees about y, plus (1,2,3)
}

// One failing case: name becomes the test's suffix, json is the template to load, and expected is
// a piece of text the error message must contain.
struct BadTemplate {
  const char* name;
  const char* json;
  const char* expected;
};

class TemplateErrors : public TemplateTest, public testing::WithParamInterface<BadTemplate> {};

TEST_P(TemplateErrors, NameTemplateObjectAndField) {
  // Stands outside the try because loading must succeed in every case: these mistakes surface only
  // when the template is instantiated. The text here is a single template, without the "templates"
  // list around it.
  world.templates().AddFromText(GetParam().json);
  try {
    world.Instantiate("T");
    FAIL() << "no error";
  } catch (const TemplateError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
  }
  EXPECT_EQ(world.ObjectCount(), 0u);  // nothing half-built stays behind
}

// Messages name an object by its path from the template's root, so the child C is reported as
// 'T/C'. SelfNesting would expand without end, and is expected to stop with an error about depth
// instead. The suffixes must be unique and made of letters, digits or underscores, as GoogleTest
// requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateErrors,
    testing::Values(
        BadTemplate{"UnknownComponent", R"({"name": "T", "components": [{"type": "Nope"}]})",
                    "template 'T', object 'T': unknown component type 'Nope'"},
        BadTemplate{"WrongFieldType", R"({"name": "T", "components": [{"type": "Spinner", "fields": {"speed": "fast"}}]})",
                    "template 'T', object 'T', component 'Spinner', field 'speed': expected a number, got a string"},
        BadTemplate{"UnknownField", R"({"name": "T", "components": [{"type": "Spinner", "fields": {"sped": 1}}]})",
                    "field 'sped': unknown field"},
        BadTemplate{"IntegerExpected", R"({"name": "T", "components": [{"type": "Spinner", "fields": {"count": 1.5}}]})",
                    "field 'count': expected an integer"},
        BadTemplate{"BadVector", R"({"name": "T", "components": [{"type": "Spinner", "fields": {"axis": [1, 2]}}]})",
                    "field 'axis': expected an array of 3 numbers"},
        BadTemplate{"MissingRef", R"({"name": "T", "components": [{"type": "Spinner", "fields": {"target": {"ref": "X"}}}]})",
                    "field 'target': no object at path 'X'"},
        BadTemplate{"SelfNesting", R"({"name": "T", "children": [{"template": "T"}]})", "nest too deep"},
        BadTemplate{"BadLayer", R"({"name": "T", "children": [{"name": "C", "layer": 40}]})",
                    "object 'T/C', field 'layer'"}),
    [](const auto& info) { return info.param.name; });

// An unknown name fails at Instantiate, while malformed JSON and an entry without a name are
// already refused by AddFromText.
TEST_F(TemplateTest, UnknownTemplateAndBadFiles) {
  EXPECT_THROW(world.Instantiate("Missing"), TemplateError);
  EXPECT_THROW(world.templates().AddFromText("{oops"), TemplateError);
  EXPECT_THROW(world.templates().AddFromText(R"({"templates": [{"noname": 1}]})"), TemplateError);
}

}  // namespace
}  // namespace gh::template_test
