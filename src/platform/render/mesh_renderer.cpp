/*
 * Gives a mesh filter its own copy of a mesh on demand and finds the mesh a renderer draws.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/engine/game_object.h"

namespace gh {

// Copying leaves the shared mesh unchanged for its other users. own_ stops later calls from
// copying again until SetSharedMesh clears it; without a mesh, the filter gets an empty one.
MeshPtr MeshFilter::mesh() {
  if (!own_) {
    mesh_ = mesh_ ? std::make_shared<Mesh>(*mesh_) : std::make_shared<Mesh>();
    mesh_->SetName(mesh_->name() + " Instance");
    own_ = true;
  }
  return mesh_;
}

MeshPtr MeshRenderer::DrawnMesh() const {
  const MeshFilter* filter = gameObject().GetComponent<MeshFilter>();
  return filter ? filter->sharedMesh() : nullptr;
}

}  // namespace gh
