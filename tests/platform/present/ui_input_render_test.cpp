// The UI toolkit's display list drawn over the scene, right-to-left text
// laid out from the right on screen, and pointer input pushed as SDL events
// reaching a UI button first and a scene object's ClickEvent otherwise.
#include <gtest/gtest.h>

#include <SDL.h>

#include "effects/click_event.h"
#include "platform/engine/game_object.h"
#include "platform/physics2d/collider2d.h"
#include "platform/present/input_router.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/gbutton.h"
#include "platform/ui/groot.h"
#include "platform/ui/toolkit.h"
#include "render_fixture.h"

namespace gh::present {
namespace {

using testing::Near;
using testing::RenderTest;

class UiRender : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (!presenter) return;
    toolkit = std::make_unique<ui::Toolkit>(world);
    camera = &AddCamera(5);
  }
  ui::GObject& Add(const std::string& json) {
    // Appends rather than operator+: GCC 12 at -O3 warns falsely on the latter.
    std::string name = "T";
    name.append(std::to_string(++packages_));
    std::string package = R"({"items": {"Main": )";
    package.append(json).append("}}");
    toolkit->packages().AddPackageFromText(name, package);
    std::string url = "ui://";
    url.append(name).append("/Main");
    return toolkit->root().AddChild(toolkit->packages().CreateObjectFromURL(url));
  }
  // The toolkit's point (top-left origin) as a screen point (bottom-left origin).
  Vec2 FromTop(float x, float y) const { return {x, kHeight - y}; }

  // Pushes a left click at a toolkit point and lets the presenter route it.
  void Click(float x, float y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.which = 0;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = static_cast<int>(x);
      e.button.y = static_cast<int>(y);
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
      presenter->PollEvents();
      Tick();
    }
  }

  std::unique_ptr<ui::Toolkit> toolkit;
  Camera* camera = nullptr;
  int packages_ = 0;
};

TEST_F(UiRender, UiIsDrawnOverTheScene) {
  auto& sprite = world.CreateGameObject("Back").AddComponent<SpriteRenderer>();
  sprite.sprite = "missing_picture_drawn_plain";
  sprite.spriteSize = {2000, 1000};  // 20 x 10 units: the whole view
  sprite.color = {1, 0, 0, 1};
  Add(R"({"width": 320, "height": 180, "children": [
        {"type": "graph", "name": "box", "x": 100, "y": 50, "width": 60, "height": 40, "color": "#00ff00"}]})");
  Tick();
  const Image image = presenter->Capture();
  EXPECT_TRUE(Near(At(image, FromTop(130, 70)), {0, 255, 0, 255}, 4));
  EXPECT_TRUE(Near(At(image, FromTop(40, 70)), {255, 0, 0, 255}, 4));
  EXPECT_GE(presenter->stats().uiItems, 1);
}

// Columns of the picture between x0 and x1 (toolkit coordinates) that hold
// any bright pixel in the rows y0..y1.
int LitColumns(const Image& image, int x0, int x1, int y0, int y1) {
  int lit = 0;
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      if (const Rgba c = image.At(x, y); c.r + c.g + c.b > 300) {
        ++lit;
        break;
      }
  return lit;
}

TEST_F(UiRender, RightToLeftTextIsLaidOutFromTheRight) {
  Add(R"({"width": 320, "height": 180, "children": [
        {"type": "text", "name": "uy", "x": 10, "y": 20, "width": 300, "height": 40,
         "text": "ياخشىمۇسىز", "fontSize": 24, "color": "#ffffff"},
        {"type": "text", "name": "en", "x": 10, "y": 100, "width": 300, "height": 40,
         "text": "Hello", "fontSize": 24, "color": "#ffffff"}]})");
  Tick();
  const Image image = presenter->Capture();
  // Uyghur: ink near the box's right edge, none in its left third.
  EXPECT_GT(LitColumns(image, 230, 310, 20, 60), 10);
  EXPECT_EQ(LitColumns(image, 10, 110, 20, 60), 0);
  // English: the other way round.
  EXPECT_GT(LitColumns(image, 10, 70, 100, 140), 10);
  EXPECT_EQ(LitColumns(image, 210, 310, 100, 140), 0);
}

TEST_F(UiRender, ClickReachesTheUiButtonFirstAndTheSceneOtherwise) {
  auto& button = static_cast<ui::GButton&>(Add(R"({"extension": "Button", "width": 80, "height": 40,
      "children": [{"type": "graph", "name": "bg", "width": 80, "height": 40, "color": "#3050ff"}]})"));
  button.SetPosition(20, 20);
  int buttonClicks = 0;
  button.onClick().Add([&] { ++buttonClicks; });

  // A play area's trigger over everything (as the fish farm has), a scene
  // object with a collider right under the button, and one elsewhere.
  auto& area = world.CreateGameObject("PlayArea").AddComponent<BoxCollider2D>();
  area.SetSize({100, 100});
  area.SetTrigger(true);
  std::vector<std::string> sceneClicks;
  auto target = [&](const char* name, Vec3 at) {
    GameObject& o = world.CreateGameObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<BoxCollider2D>();
    ClickEvent::Get(o).onClick = ClickEvent::VoidDelegate(
        [&sceneClicks](GameObject* go) { sceneClicks.push_back(go->name()); });
  };
  const Vec3 underButton = camera->ScreenToWorldPoint({60, kHeight - 40.0f, 0});
  target("UnderButton", {underButton.x, underButton.y, 0});
  target("Fish", {2, -1, 0});
  Tick();

  Click(60, 40);  // on the button
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_TRUE(sceneClicks.empty()) << "the UI took the click";

  const Vec3 fish = camera->WorldToScreenPoint({2, -1, 0});
  Click(fish.x, kHeight - fish.y);
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_EQ(sceneClicks, std::vector<std::string>{"Fish"});
}

TEST_F(UiRender, WithoutAToolkitTheSceneGetsThePointer) {
  toolkit.reset();
  GameObject& o = world.CreateGameObject("Fish");
  o.AddComponent<BoxCollider2D>();
  int clicks = 0;
  ClickEvent::Get(o).onClick = ClickEvent::VoidDelegate([&](GameObject*) { ++clicks; });
  Tick();
  Click(kWidth / 2.0f, kHeight / 2.0f);
  EXPECT_EQ(clicks, 1);
  // Touches route the same way (in window fractions); mouse events made from touches do not.
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.x = 0.5f, e.tfinger.y = 0.5f, e.tfinger.fingerId = 7;
  SDL_PushEvent(&e);
  e.type = SDL_FINGERUP;
  SDL_PushEvent(&e);
  SDL_Event synthetic{};
  synthetic.type = SDL_MOUSEBUTTONDOWN;
  synthetic.button.which = SDL_TOUCH_MOUSEID;
  synthetic.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&synthetic);
  presenter->PollEvents();
  Tick();
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace gh::present
