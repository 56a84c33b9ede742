#include "effects/delay.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

void Delay::Start() {
  gameObject().SetActive(false);
  // A delayed call rather than a routine: routines of an inactive object stop.
  world().tweens().DelayedCall(delayTime, [this] { DelayFunc(); }).SetTarget(this);
}

void Delay::DelayFunc() {
  gameObject().SetActive(true);
}
