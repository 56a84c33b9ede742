#include "platform/engine/game_object.h"

#include <stdexcept>

#include "platform/engine/walk_stack.h"
#include "platform/engine/world.h"

namespace gh {

GameObject::GameObject(World& world, std::string name)
    : name_(std::move(name)), world_(&world), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer >= 32)
    throw std::out_of_range("layer " + std::to_string(layer) + " out of 0..31");
  if (layer != layer_) ++world_->layerChanges_;
  layer_ = layer;
}

void GameObject::RefreshHierarchyActive() {
  WalkStack<GameObject*> stack;
  stack.push(this);
  while (!stack.empty()) {
    GameObject* o = stack.pop();
    const Transform* parent = o->transform_.parent();
    bool value = o->activeSelf_ && (!parent || parent->gameObject().hierarchyActive_);
    if (value == o->hierarchyActive_) continue;  // nothing below it changes either
    o->hierarchyActive_ = value;
    for (Transform* child : o->transform_.children()) stack.push(&child->gameObject());
  }
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
  if (destroying_)
    throw std::logic_error("cannot add a component to '" + name_ + "' while it is destroyed");
  component->owner_ = this;
  ++world_->componentChanges_;
  Component& ref = *component;
  components_.push_back(std::move(component));
  if (auto* behaviour = dynamic_cast<Behaviour*>(&ref)) world_->Register(*behaviour);
  if (activeInHierarchy()) {
    ref.RunAwake();
    if (!ref.destroyed()) ref.RunEnable();
  }
  return ref;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  RefreshHierarchyActive();
  OnHierarchyActivationChanged(wasActive);
}

void GameObject::OnHierarchyActivationChanged(bool wasActive) {
  bool isActive = activeInHierarchy();
  if (wasActive == isActive) return;
  if (isActive)
    Activate();
  else
    Deactivate();
}

// Both walks are loops over an explicit stack (a chain of any depth must not
// overflow the C stack), in the order a depth-first recursion would take:
// an object's components, then its children one subtree after another, the
// children listed as they were once the object's own hooks had run.
void GameObject::Activate() {
  WalkStack<GameObject*> stack;
  stack.push(this);
  while (!stack.empty()) {
    GameObject* o = stack.pop();
    if (!o->ActivateOwnComponents()) continue;
    const auto& children = o->transform_.children();
    for (size_t i = children.size(); i-- > 0;) stack.push(&children[i]->gameObject());
  }
}

bool GameObject::ActivateOwnComponents() {
  if (!activeSelf_ || destroying_) return false;
  // Index loop: hooks may add components or children.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    c->RunAwake();
    if (!activeInHierarchy()) return false;  // a hook deactivated us again
    if (!c->destroyed()) c->RunEnable();
  }
  return true;
}

void GameObject::Deactivate() {
  WalkStack<GameObject*> stack;
  stack.push(this);
  while (!stack.empty()) {
    GameObject* o = stack.pop();
    // Children that are inactive themselves were already off.
    if (o != this && !o->activeSelf_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      c->RunDisable();
      if (dynamic_cast<Behaviour*>(c)) world_->routines().StopAll(c);
    }
    const auto& children = o->transform_.children();
    for (size_t i = children.size(); i-- > 0;) stack.push(&children[i]->gameObject());
  }
}

}  // namespace gh
