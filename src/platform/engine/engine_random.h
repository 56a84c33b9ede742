#pragma once
// The engine's shared random numbers (what scripts reach as Engine.Random):
// one seedable source per world, seeded from the wall clock when the world
// first asks for it, so runs differ unless a script or a test seeds it.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/math/random_source.h"

namespace gh {

class World;

class EngineRandom : public Component {
 public:
  static RandomSource& Of(World& world);

  RandomSource& source() { return source_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  RandomSource source_;
};

}  // namespace gh
