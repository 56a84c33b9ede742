/*
 * Carries pointer events from window pixels to logical screen points and on to either the UI
 * toolkit's pointer source or the scene. The choice is made anew for each event, because the
 * toolkit can appear, change or go away while the game runs. On the direct path a press opens a
 * state that moves and the release depend on, and points are flipped to a bottom-left origin
 * before a camera turns them into world positions.
 */
#include "platform/present/input_router.h"

#include <SDL.h>

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/render/camera.h"
#include "platform/ui/pointer_source.h"
#include "platform/ui/toolkit.h"

namespace gh::present {

InputRouter::InputRouter(World& world) : world_(world), scene_(world) {}

InputRouter::~InputRouter() = default;

std::optional<Vec2> InputRouter::ScreenToWorld(Vec2 screen) const {
  std::vector<const Camera*> cameras;
  world_.ForEachGameObject([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    if (auto* c = o.GetComponent<Camera>(); c && c->isActiveAndEnabled() && c->orthographic)
      cameras.push_back(c);
  });
  // The highest depth comes first, and at equal depth the higher instance id, so the answer
  // doesn't depend on the order objects are visited in.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
    return a->depth != b->depth ? a->depth > b->depth : a->InstanceId() > b->InstanceId();
  });
  for (const Camera* c : cameras) {
    const Vec4 r = c->pixelRect();
    // The right and top edges are excluded, so cameras side by side don't share a column: with two
    // 640 wide, x = 640 belongs to the second.
    if (screen.x < r.x || screen.y < r.y || screen.x >= r.x + r.z || screen.y >= r.y + r.w)
      continue;
    return Vec2(c->ScreenToWorldPoint({screen.x, screen.y, 0}));
  }
  return std::nullopt;
}

// Gives the pointer source for this world's current toolkit, or null when there is none or it
// serves another world. The source is kept between calls and rebuilt only when the toolkit's
// address changes, since it is bound to one toolkit.
ui::PointerSource* InputRouter::Source() {
  ui::Toolkit* toolkit = ui::Toolkit::Instance();
  if (!toolkit || &toolkit->world() != &world_) {
    source_.reset();
    sourceToolkit_ = nullptr;
    return nullptr;
  }
  if (sourceToolkit_ != toolkit) {
    source_ = std::make_unique<ui::PointerSource>(*toolkit);
    source_->SetScene(ui::SceneInputOf(scene_),
                      [this](Vec2 screen) { return ScreenToWorld(screen); });
    sourceToolkit_ = toolkit;
  }
  return source_.get();
}

void InputRouter::Down(Vec2 point, int touch) {
  if (ui::PointerSource* source = Source()) return source->Down(point, touch);
  const float h = static_cast<float>(world_.application().screen.height);
  // On a screen 720 high, y = 100 from the top becomes 620 from the bottom.
  if (auto p = ScreenToWorld({point.x, h - point.y})) scene_.Press(*p);
  // Set even when no camera covers the point, so the matching release still reaches the scene.
  sceneDown_ = true;
}

void InputRouter::Move(Vec2 point, int touch) {
  if (ui::PointerSource* source = Source()) return source->Move(point, touch);
  if (!sceneDown_) return;
  const float h = static_cast<float>(world_.application().screen.height);
  if (auto p = ScreenToWorld({point.x, h - point.y})) scene_.Move(*p);
}

void InputRouter::Up(Vec2 point, int touch) {
  if (ui::PointerSource* source = Source()) return source->Up(point, touch);
  if (!sceneDown_) return;
  sceneDown_ = false;
  const float h = static_cast<float>(world_.application().screen.height);
  // A release off every camera still ends the press (far outside any collider).
  scene_.Release(ScreenToWorld({point.x, h - point.y}).value_or(Vec2(1e9f, 1e9f)));
}

// Removes the picture's offset in the window and then its scale. With a logical width of 1280
// shown 640 wide from x = 100, window x 420 becomes 640. A viewport without width or height passes
// that coordinate through and avoids dividing by zero.
Vec2 InputRouter::ToScreen(float windowX, float windowY, const Viewport& v) const {
  const ScreenInfo& screen = world_.application().screen;
  const float x = v.width > 0 ? (windowX - v.x) * screen.width / v.width : windowX;
  const float y = v.height > 0 ? (windowY - v.y) * screen.height / v.height : windowY;
  return {x, y};
}

bool InputRouter::Handle(const SDL_Event& e, const Viewport& viewport, int windowWidth,
                         int windowHeight) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Ignored buttons still return true, so the caller treats the event as dealt with.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        Down(ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), viewport));
      else
        Up(ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), viewport));
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) return true;
      Move(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), viewport));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window, so they are scaled to window pixels
      // first.
      const Vec2 p = ToScreen(e.tfinger.x * windowWidth, e.tfinger.y * windowHeight, viewport);
      // Finger ids are large numbers; the toolkit knows touches by small ones.
      const int touch = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
      if (e.type == SDL_FINGERDOWN) {
        // The first finger holds the scene until it lifts. Other fingers get through only when a
        // toolkit is there to tell them apart.
        if (sceneFinger_ < 0) sceneFinger_ = e.tfinger.fingerId;
        if (sceneFinger_ == e.tfinger.fingerId || Source()) Down(p, touch);
      } else if (e.type == SDL_FINGERMOTION) {
        if (sceneFinger_ == e.tfinger.fingerId || Source()) Move(p, touch);
      } else {
        if (sceneFinger_ == e.tfinger.fingerId || Source()) Up(p, touch);
        // Cleared after the release is routed, because the test above still needs the id.
        if (sceneFinger_ == e.tfinger.fingerId) sceneFinger_ = -1;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace gh::present
