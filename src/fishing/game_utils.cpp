/*
 * Helpers for headings, drawing order and walks over an object's subtree. The angle functions only
 * compute, while the subtree helpers pass a lambda to ForEachInChildren, which picks the
 * components of one type. Clearing hands children to the factory instead of destroying them here.
 */
#include "fishing/game_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fishing/farm_factory.h"
#include "fishing/game_object_mark.h"
#include "platform/engine/world.h"
#include "platform/render/sprite_renderer.h"

namespace Game {

namespace {
constexpr float kPi = 3.1415927f;
}

// Right, (1, 0), gives atan2(-1, 0) = -90 degrees; left, (-1, 0), gives +90.
float GameUtils::GetRotation(const gh::Vec2& forward) {
  if (forward.x == 0 && forward.y == 0) return 0;
  // atan2 takes the components as they are: squaring them for an angle
  // between vectors overflows above about 1.8e19 and underflows below 1e-15.
  // (0 - x keeps straight down at +180 rather than -180 for x = 0.)
  return std::atan2(0.0f - forward.x, forward.y) * gh::math::kRad2Deg;
}

gh::Vec2 GameUtils::GetDirection(float rotation) {
  float r = rotation * kPi / 180.0f;
  return {std::cos(r), std::sin(r)};
}

float GameUtils::GetFrameTime(const gh::World& world) {
  return world.time().deltaTime;
}

void GameUtils::SetSpriteZOrder(gh::Transform& target, std::int32_t zOrder) {
  ForEachInChildren<gh::SpriteRenderer>(target, true, [&](gh::SpriteRenderer& r) {
    auto* addition = r.gameObject().GetComponent<ZOrderAddition>();
    // The sum is formed in 64 bits, so it cannot overflow before it is clamped: 2147483647 plus an
    // addition of 5 ends as 2147483647.
    r.sortingOrder = ClampZOrder(std::int64_t{zOrder} + (addition ? addition->Addition : 0));
  });
}

std::int32_t GameUtils::ClampZOrder(std::int64_t zOrder) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      zOrder, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void GameUtils::ClearChildren(gh::Transform& transform) {
  // Going backwards keeps the lower indices valid as children leave the parent.
  for (int i = transform.childCount() - 1; i >= 0; --i) {
    // Returning one child may remove others too, so the index is compared with the current count
    // again.
    if (i >= transform.childCount()) continue;
    FarmFactory::ReturnGameObject(&transform.GetChild(i)->gameObject());
  }
}

void GameUtils::FindAllMark(gh::Transform& root, std::map<std::string, gh::Transform*>& marks) {
  // Disabled marks are skipped as well as inactive objects. The map is added to, not cleared, so
  // entries from an earlier call stay unless a mark of the same name replaces them.
  ForEachInChildren<GameObjectMark>(root, false, [&](GameObjectMark& m) {
    if (m.enabled()) marks[m.MarkName] = &m.transform();
  });
}

}  // namespace Game
