#pragma once
// Components attached to game objects, and behaviours: components the world
// calls on its frame (start, update, fixed update, late update).
//
// Lifecycle, for a component on an object that becomes active in hierarchy:
// Awake once, then OnEnable while enabled; Start once before the first Update;
// OnDisable when it or its object is disabled; OnDestroy when destroyed (only
// if it had woken). Awake waits until the object is first active.
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace gh {

class GameObject;
class Transform;
class World;
struct Collision;
class Collider;
struct Collision2D;
class Collider2D;

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  // Components that cannot be disabled (such as transforms) ignore this.
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool awoken() const { return awoken_; }
  bool destroyed() const { return destroyed_; }

  // Name of the component's class as templates know it ("" when unregistered).
  const std::string& TypeName() const { return typeName_; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class World;
  friend class ComponentRegistry;
  friend class TemplateInstantiator;
  void RunAwake();
  void RunEnable();
  void RunDisable();

  std::string typeName_;
  // The owner and the flags that every per-frame pass reads come last: a
  // behaviour's own flags (started_) follow in the padding after them, so
  // a pass reads them all from one cache line.
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
};

class Behaviour : public Component {
 public:
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}

  // Contact and trigger reports of the physics worlds.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D&) {}
  virtual void OnTriggerExit2D(Collider2D&) {}

  bool started() const { return started_; }

  // Which per-frame hooks (Update, FixedUpdate, LateUpdate) the class of a
  // behaviour has: the world calls each only on behaviours that have it, so
  // a crowd of fish with an Update alone costs one pass, not three. Found at
  // compile time for the classes AddComponent and template registration
  // make; one not known (or not public in T) counts as present.
  // kContacts2D: any of the 2D contact and trigger reports (the 2D world
  // tells only the behaviours that listen).
  enum Hook : std::uint8_t {
    kUpdate = 1,
    kFixedUpdate = 2,
    kLateUpdate = 4,
    kContacts2D = 8,
    kAllHooks = 15
  };
  template <class T>
  static constexpr std::uint8_t HooksOf() {
    std::uint8_t hooks = kAllHooks;
    if constexpr (requires {
                    requires std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>;
                  })
      hooks &= ~kUpdate;
    if constexpr (requires {
                    requires std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>;
                  })
      hooks &= ~kFixedUpdate;
    if constexpr (requires {
                    requires std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>;
                  })
      hooks &= ~kLateUpdate;
    using OnTrigger = void (Behaviour::*)(Collider2D&);
    using OnCollision = void (Behaviour::*)(const Collision2D&);
    if constexpr (requires {
                    requires std::is_same_v<decltype(&T::OnTriggerEnter2D), OnTrigger>;
                    requires std::is_same_v<decltype(&T::OnTriggerExit2D), OnTrigger>;
                    requires std::is_same_v<decltype(&T::OnCollisionEnter2D), OnCollision>;
                    requires std::is_same_v<decltype(&T::OnCollisionExit2D), OnCollision>;
                  })
      hooks &= ~kContacts2D;
    return hooks;
  }
  // Before the behaviour is added to an object.
  void SetHooks(std::uint8_t hooks) { hooks_ = hooks; }
  std::uint8_t hooks() const { return hooks_; }

  // Routines owned by this behaviour; they stop when the behaviour is destroyed
  // or its object is deactivated.
  RoutineHandle StartRoutine(Routine routine);
  bool StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

 private:
  friend class World;
  // Right after the component's owner and flags (see Component).
  bool started_ = false;
  bool registered_ = false;
  std::uint8_t hooks_ = kAllHooks;
};

}  // namespace gh
