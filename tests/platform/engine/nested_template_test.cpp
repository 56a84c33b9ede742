// A template nested in another keeps its own references: paths start at the
// nested template's root, while the outer template reaches into it by the
// child's name.
#include <gtest/gtest.h>

#include "platform/engine/world.h"

namespace gh {
namespace {

struct Pointer : Behaviour {
  GameObject* target = nullptr;
  std::vector<GameObject*> more;
};

TEST(NestedTemplate, ReferencesResolveFromTheirOwnTemplateRoot) {
  World world;
  world.components()
      .Register<Pointer>("Pointer")
      .Field("target", &Pointer::target)
      .Field("more", &Pointer::more);
  world.templates().AddFromText(R"({"templates": [
    {"name": "Table", "children": [
      {"name": "Balls", "children": [{"name": "Cue"}]},
      {"name": "Rack", "components": [{"type": "Pointer", "fields": {
        "target": {"ref": "Balls/Cue"}, "more": [{"ref": "Balls"}, {"ref": "."}]}}]}]},
    {"name": "Game", "components": [{"type": "Pointer", "fields": {"target": {"ref": "Room/Balls/Cue"}}}],
     "children": [{"template": "Table", "name": "Room"}, {"name": "Balls"}]}]})");

  GameObject& game = world.Instantiate("Game");
  Transform& room = *game.transform().Find("Room");
  GameObject& cue = room.Find("Balls/Cue")->gameObject();
  EXPECT_EQ(game.GetComponent<Pointer>()->target, &cue);
  auto* rack = room.Find("Rack")->gameObject().GetComponent<Pointer>();
  EXPECT_EQ(rack->target, &cue);
  ASSERT_EQ(rack->more.size(), 2u);
  EXPECT_EQ(rack->more[0], &room.Find("Balls")->gameObject());
  EXPECT_EQ(rack->more[1], &room.gameObject());

  // On its own the table resolves the same paths.
  GameObject& table = world.Instantiate("Table");
  EXPECT_EQ(table.transform().Find("Rack")->gameObject().GetComponent<Pointer>()->target,
            &table.transform().Find("Balls/Cue")->gameObject());
}

}  // namespace
}  // namespace gh
