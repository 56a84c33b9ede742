/*
 * Turns press, move and release points into calls on the pointer handlers of one game object.
 * Press finds the object under the point and remembers it; Move and Release notify that object
 * wherever the point has gone, and look up the point again only to tell inside from outside. A
 * handler may destroy the object, so the reference is checked again between two notifications.
 */
#include "platform/physics2d/pointer_input2d.h"

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/physics2d_world.h"

namespace gh {

namespace {

bool HandlesPointer(const GameObject& object) {
  for (const auto& c : object.components())
    if (!c->destroyed() && c->enabled() && dynamic_cast<IPointerHandler2D*>(c.get())) return true;
  return false;
}

}  // namespace

GameObject* PointerInput2D::ObjectAt(const Vec2& worldPoint) const {
  Physics2DWorld* physics = Physics2DWorld::Find(world_);
  if (!physics) return nullptr;
  // A large trigger (a play area, say) under a small clickable object must
  // not take its clicks: an object that handles the pointer wins.
  std::vector<Collider2D*> found;
  physics->OverlapPointAll(worldPoint, found, layerMask_);
  for (Collider2D* c : found)
    if (HandlesPointer(c->gameObject())) return &c->gameObject();
  return found.empty() ? nullptr : &found.front()->gameObject();
}

template <class F>
void PointerInput2D::Notify(GameObject& object, F&& f) {
  if (!object.activeInHierarchy()) return;
  const auto& components = object.components();
  // A handler may add components to its own object, so the loop goes by index and rereads the
  // size; iterators could dangle after a reallocation.
  for (size_t i = 0; i < components.size(); ++i) {
    Component* c = components[i].get();
    if (c->destroyed() || !c->enabled()) continue;
    if (auto* h = dynamic_cast<IPointerHandler2D*>(c)) f(*h);
  }
}

void PointerInput2D::Press(const Vec2& worldPoint) {
  GameObject* target = ObjectAt(worldPoint);
  pressed_ = target;
  inside_ = target != nullptr;
  if (target) Notify(*target, [](IPointerHandler2D& h) { h.OnPointerDown(); });
}

void PointerInput2D::Move(const Vec2& worldPoint) {
  GameObject* target = pressed_.Get();
  if (!target) return;
  bool inside = ObjectAt(worldPoint) == target;
  // Told once per crossing: inside_ then stays false until the pointer comes back over the object.
  if (inside_ && !inside) Notify(*target, [](IPointerHandler2D& h) { h.OnPointerExit(); });
  inside_ = inside;
  if (pressed_) Notify(*target, [](IPointerHandler2D& h) { h.OnDrag(); });
}

void PointerInput2D::Release(const Vec2& worldPoint) {
  GameObject* target = pressed_.Get();
  // Cleared before the handlers run, so a press they start themselves is not wiped out afterwards.
  pressed_.Reset();
  inside_ = false;
  if (!target) return;
  ObjectRef<GameObject> keep(target);
  if (ObjectAt(worldPoint) == target)
    Notify(*target, [](IPointerHandler2D& h) { h.OnPointerClick(); });
  if (GameObject* still = keep.Get()) Notify(*still, [](IPointerHandler2D& h) { h.OnPointerUp(); });
}

}  // namespace gh
