/*
 * Keeps the materials in two vectors of equal length: materials_ holds the slots, own_ marks those
 * holding this renderer's private instance. Setting shared materials clears the marks, and
 * OwnInstance copies an unmarked slot once, then returns that copy.
 */
#include "platform/render/renderer.h"

namespace gh {

MaterialPtr Renderer::sharedMaterial() const {
  return materials_.empty() ? nullptr : materials_.front();
}

void Renderer::SetSharedMaterial(MaterialPtr material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
    own_.push_back(false);
  } else {
    materials_[0] = std::move(material);
    own_[0] = false;
  }
}

void Renderer::SetSharedMaterials(std::vector<MaterialPtr> materials) {
  materials_ = std::move(materials);
  own_.assign(materials_.size(), false);
}

MaterialPtr Renderer::OwnInstance(size_t index) {
  if (index >= materials_.size()) {
    materials_.resize(index + 1);
    own_.resize(index + 1, false);
  }
  if (!own_[index]) {
    // Refers to the slot itself, so the copy and its name, such as "Felt (Instance)", must be
    // finished before the slot is overwritten.
    const MaterialPtr& shared = materials_[index];
    auto copy = shared ? std::make_shared<Material>(*shared) : std::make_shared<Material>();
    copy->SetName((shared ? shared->name() : std::string("Default-Material")) + " (Instance)");
    materials_[index] = std::move(copy);
    own_[index] = true;
  }
  return materials_[index];
}

MaterialPtr Renderer::material() {
  return OwnInstance(0);
}

void Renderer::SetMaterial(MaterialPtr material) {
  SetSharedMaterial(std::move(material));
  // Must follow SetSharedMaterial, which makes sure slot 0 exists but clears its mark.
  own_[0] = true;
}

std::vector<MaterialPtr> Renderer::materials() {
  if (materials_.empty()) OwnInstance(0);
  for (size_t i = 0; i < materials_.size(); ++i) OwnInstance(i);
  return materials_;
}

}  // namespace gh
