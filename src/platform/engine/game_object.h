#pragma once
// A named object of the scene: a transform, components found by type, a tag, a
// layer and an active flag. The world owns every game object; destruction is
// requested and carried out at the end of the frame.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/transform.h"
#include "platform/engine/walk_stack.h"

namespace gh {

class World;

class GameObject : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  // Kept up to date by SetActive and SetParent rather than walked: it is read
  // for every behaviour several times a frame.
  bool activeInHierarchy() const { return hierarchyActive_ && !destroying_; }
  void SetActive(bool active);
  // Destroy was requested (carried out at the end of the frame).
  bool destroyRequested() const { return destroyRequested_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    if constexpr (std::is_base_of_v<Behaviour, T>) component->SetHooks(Behaviour::HooksOf<T>());
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  // Takes a component made elsewhere (component factories of templates).
  Component& AddComponent(std::unique_ptr<Component> component) {
    return Attach(std::move(component));
  }

  template <class T>
  T* GetComponent() const {
    // The last answer is kept: code asks the same object for the same type
    // over and over (a bullet for the fish it meets, a path step for its
    // fish), and the walk reads the list and every component's type. It
    // stays the first live T: components are only ever added at the end,
    // and one that is taken off clears it (ForgetLookup).
    if (lookupType_ == TypeKey<T>() && !lookupComponent_->destroyed())
      return static_cast<T*>(lookupResult_);
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) {
        lookupType_ = TypeKey<T>();
        lookupComponent_ = c.get();
        lookupResult_ = const_cast<void*>(static_cast<const void*>(t));
        return t;
      }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
    return out;
  }
  // Depth first, itself first; inactive subtrees are skipped unless asked for.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    T* found = nullptr;
    ForEachInSubtree(includeInactive, [&](GameObject& o) {
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    ForEachInSubtree(includeInactive, [&](GameObject& o) {
      for (T* t : o.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  template <class T>
  T* GetComponentInParent() {
    for (Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Calls visit(GameObject&) on this object and its descendants, depth
  // first, in a loop (any depth is safe), until visit answers false. Without
  // includeInactive, objects not active in the hierarchy and everything
  // under them are left out.
  template <class F>
  void ForEachInSubtree(bool includeInactive, F&& visit) {
    if (!includeInactive && !activeInHierarchy()) return;
    WalkStack<GameObject*> stack;
    stack.push(this);
    while (!stack.empty()) {
      GameObject* o = stack.pop();
      // Below an active object, active in the hierarchy means active itself.
      if (!includeInactive && o != this && (!o->activeSelf_ || o->destroying_)) continue;
      if (!visit(*o)) return;
      const auto& children = o->transform_.children();
      for (size_t i = children.size(); i-- > 0;) stack.push(&children[i]->gameObject());
    }
  }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  Component& Attach(std::unique_ptr<Component> component);
  template <class T>
  static const void* TypeKey() {
    static constexpr char key = 0;
    return &key;
  }
  // Before a component is taken off the object.
  void ForgetLookup(const Component& component) {
    if (lookupComponent_ == &component) lookupType_ = nullptr, lookupComponent_ = nullptr;
  }
  // Recomputes hierarchyActive_ here and below, after activeSelf_ or the parent changed.
  void RefreshHierarchyActive();
  // Runs Awake/OnEnable or OnDisable where the object's activeInHierarchy changed.
  void OnHierarchyActivationChanged(bool wasActive);
  void Activate();
  // Awake and OnEnable of its own components; false when its children must
  // be left alone (it is off, or a hook switched it off again).
  bool ActivateOwnComponents();
  void Deactivate();

  std::string name_;
  std::string tag_ = "Untagged";
  // What per-frame passes read of an object sits together, next to the
  // start of its transform: the world, the layer and the activation flags.
  World* world_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool hierarchyActive_ = true;  // activeSelf_ of this object and of all its ancestors
  bool destroyRequested_ = false;
  size_t worldIndex_ = 0;  // slot in the world's object list
  bool destroying_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  // GetComponent's last answer (the type asked for, the component, and it as
  // that type), beside the list it saves walking; apart from the fields
  // every frame reads.
  mutable const void* lookupType_ = nullptr;
  mutable const Component* lookupComponent_ = nullptr;
  mutable void* lookupResult_ = nullptr;
};

}  // namespace gh
