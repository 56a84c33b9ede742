/*
 * Reaches a world's random source through its scene singleton, which claims its place and seeds
 * from the clock in Awake, then releases the place in OnDestroy.
 */
#include "platform/engine/engine_random.h"

#include "platform/device/wall_clock.h"
#include "platform/engine/world.h"
#include "platform/render/scene_singleton.h"

namespace gh {

RandomSource& EngineRandom::Of(World& world) {
  return SceneSingletonOf<EngineRandom>(world, "EngineRandom").source();
}

void EngineRandom::Awake() {
  ClaimSceneSingleton(*this);
  source_.Seed(static_cast<std::uint64_t>(WallClock::Of(world()).NowUtcMilliseconds()));
}

void EngineRandom::OnDestroy() {
  ReleaseSceneSingleton(*this);
}

}  // namespace gh
