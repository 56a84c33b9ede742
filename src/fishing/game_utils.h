#pragma once
// Geometry and scene helpers of the fish scene.
//
// Two angle conventions meet here: sprite headings count from the up axis
// (GetRotation: 0 = up, counter-clockwise positive), fire angles from the +x
// axis (GetDirection: 0 = right). GetRotation(GetDirection(a)) = a - 90.
#include <cstdint>
#include <map>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/math/math.h"

namespace gh {
class World;
}

namespace Game {

class GameUtils {
 public:
  // Signed angle in degrees from (0, 1) to `forward`, -180..180; 0 for the zero vector.
  static float GetRotation(const gh::Vec2& forward);
  // The unit vector `rotation` degrees counter-clockwise from +x.
  static gh::Vec2 GetDirection(float rotation);
  // The scene's scaled frame time, not clipped.
  static float GetFrameTime(const gh::World& world);
  // Every sprite renderer under `target`, inactive ones included, gets
  // zOrder plus the ZOrderAddition on its object.
  static void SetSpriteZOrder(gh::Transform& target, std::int32_t zOrder);
  // A sorting order computed from a script's: saturated to the int range, so
  // an extreme order stays the frontmost or backmost rather than overflowing.
  static std::int32_t ClampZOrder(std::int64_t zOrder);
  // Hands every child back to the factory, from the last to the first.
  static void ClearChildren(gh::Transform& transform);
  // Name -> transform of every active GameObjectMark under `root` (a later
  // mark of the same name wins).
  static void FindAllMark(gh::Transform& root, std::map<std::string, gh::Transform*>& marks);

  // Calls f(T&) for every component of type T under `root`, itself
  // included, depth first, in a loop (any depth is safe); without
  // includeInactive, inactive objects and what is under them are skipped.
  template <class T, class F>
  static void ForEachInChildren(gh::Transform& root, bool includeInactive, F&& f) {
    root.gameObject().ForEachInSubtree(includeInactive, [&](gh::GameObject& go) {
      for (const auto& c : go.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) f(*t);
      return true;
    });
  }
};

}  // namespace Game
