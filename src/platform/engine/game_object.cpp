#include "platform/engine/game_object.h"

#include <stdexcept>

#include "platform/engine/world.h"

namespace gh {

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer >= 32) throw std::out_of_range("layer " + std::to_string(layer) + " out of 0..31");
  layer_ = layer;
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().activeSelf_) return false;
  return !destroying_;
}

Component& GameObject::Attach(std::unique_ptr<Component> component) {
  if (destroying_) throw std::logic_error("cannot add a component to '" + name_ + "' while it is destroyed");
  component->owner_ = this;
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

void GameObject::Activate() {
  if (!activeSelf_ || destroying_) return;
  // Index loops: hooks may add components or children.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    c->RunAwake();
    if (!activeInHierarchy()) return;  // a hook deactivated us again
    if (!c->destroyed()) c->RunEnable();
  }
  auto children = transform_.children();
  for (Transform* child : children) child->gameObject().Activate();
}

void GameObject::Deactivate() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    c->RunDisable();
    if (dynamic_cast<Behaviour*>(c)) world_->routines().StopAll(c);
  }
  auto children = transform_.children();
  for (Transform* child : children)
    if (child->gameObject().activeSelf_) child->gameObject().Deactivate();
}

}  // namespace gh
