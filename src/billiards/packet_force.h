#pragma once
// A pocket's pull: a trigger at the pocket's mouth. A ball entering it loses
// its freeze on Y (so it can drop) and is pulled toward the pocket centre:
// below speed 6 by an impulse of 2.5 to 3.1 toward it; at 6 or more a side
// pocket turns it straight in at unchanged speed and a corner pocket leaves
// it alone. A ball that leaves the trigger again without having dropped into
// the cup (it rolled past the mouth or bounced out) is put back on the table
// plane, frozen in Y as before.
#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace Game::Billiards {

class PacketForce : public gh::Behaviour {
 public:
  int packetId = 0;          // editor-set
  bool isMiddle = false;     // editor-set: a side pocket
  gh::Vec3 thisPosition{0};  // world position, recorded at first activation

  void Awake() override;
  void OnTriggerEnter(gh::Collider& other) override;
  void OnTriggerExit(gh::Collider& other) override;
};

// Finds pockets by id.
class PacketsManager : public gh::Behaviour {
 public:
  std::vector<PacketForce*> packets;  // editor-set

  // The transform of the first pocket with that id, or null.
  gh::Transform* FindPacket(int packetId) const;
};

}  // namespace Game::Billiards
