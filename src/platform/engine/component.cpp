/*
 * Turns changes of the enabled flag into paired enable and disable hooks, with flags that make
 * repeated calls do nothing, and starts routines under their behaviour's ownership.
 */
#include "platform/engine/component.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace gh {

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is already stored, so a change on an unwoken or inactive component is kept without
  // calling a hook here.
  if (!awoken_ || destroyed_ || !owner_->activeInHierarchy()) return;
  if (enabled)
    RunEnable();
  else
    RunDisable();
}

void Component::RunAwake() {
  if (awoken_ || destroyed_) return;
  awoken_ = true;
  Awake();
}

void Component::RunEnable() {
  if (enabledCalled_ || destroyed_ || !enabled_) return;
  // Set before the hook, so a nested call from OnEnable does not run it twice.
  enabledCalled_ = true;
  OnEnable();
}

void Component::RunDisable() {
  if (!enabledCalled_) return;
  enabledCalled_ = false;
  OnDisable();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  return world().routines().Start(std::move(routine), this);
}

bool Behaviour::StopRoutine(RoutineHandle handle) { return world().routines().Stop(handle); }

void Behaviour::StopAllRoutines() { world().routines().StopAll(this); }

}  // namespace gh
