#pragma once
// Tells whether a transform's world pose may have changed since it was last
// remembered, by comparing the local values of it and its ancestors (and who
// the ancestors are). Far cheaper than computing the world pose each physics
// step for colliders that never move. Internal to physics3d.
#include <vector>

#include "platform/engine/transform.h"

namespace gh {

class PoseWatch {
 public:
  bool Changed(const Transform& transform) const {
    size_t i = 0;
    for (const Transform* t = &transform; t; t = t->parent(), ++i) {
      if (i >= chain_.size()) return true;
      const Link& l = chain_[i];
      if (l.transform != t || l.position != t->localPosition() ||
          l.rotation != t->localRotation() || l.scale != t->localScale())
        return true;
    }
    return i != chain_.size();
  }
  void Remember(const Transform& transform) {
    chain_.clear();
    for (const Transform* t = &transform; t; t = t->parent())
      chain_.push_back({t, t->localPosition(), t->localRotation(), t->localScale()});
  }
  void Forget() { chain_.clear(); }

 private:
  struct Link {
    const Transform* transform;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  std::vector<Link> chain_;
};

}  // namespace gh
