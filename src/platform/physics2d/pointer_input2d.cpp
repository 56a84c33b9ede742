#include "platform/physics2d/pointer_input2d.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/physics2d_world.h"

namespace gh {

GameObject* PointerInput2D::ObjectAt(const Vec2& worldPoint) const {
  Physics2DWorld* physics = Physics2DWorld::Find(world_);
  if (!physics) return nullptr;
  Collider2D* c = physics->OverlapPoint(worldPoint, layerMask_);
  return c ? &c->gameObject() : nullptr;
}

template <class F>
void PointerInput2D::Notify(GameObject& object, F&& f) {
  if (!object.activeInHierarchy()) return;
  const auto& components = object.components();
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
  if (inside_ && !inside) Notify(*target, [](IPointerHandler2D& h) { h.OnPointerExit(); });
  inside_ = inside;
  if (pressed_) Notify(*target, [](IPointerHandler2D& h) { h.OnDrag(); });
}

void PointerInput2D::Release(const Vec2& worldPoint) {
  GameObject* target = pressed_.Get();
  pressed_.Reset();
  inside_ = false;
  if (!target) return;
  ObjectRef<GameObject> keep(target);
  if (ObjectAt(worldPoint) == target)
    Notify(*target, [](IPointerHandler2D& h) { h.OnPointerClick(); });
  if (GameObject* still = keep.Get()) Notify(*still, [](IPointerHandler2D& h) { h.OnPointerUp(); });
}

}  // namespace gh
