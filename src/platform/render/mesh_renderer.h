#pragma once
// Mesh filter (which mesh an object shows), mesh renderer (draws the mesh of
// the filter on the same object) and skinned-mesh renderer (draws its own
// mesh, deformed by bones a viewer animates).
#include "platform/engine/component.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace gh {

class MeshFilter : public Component {
 public:
  const MeshPtr& sharedMesh() const { return mesh_; }
  void SetSharedMesh(MeshPtr mesh) { mesh_ = std::move(mesh), own_ = false; }
  // This filter's own copy of the mesh, made on first use.
  MeshPtr mesh();
  void SetMesh(MeshPtr mesh) { mesh_ = std::move(mesh), own_ = true; }

 private:
  MeshPtr mesh_;
  bool own_ = false;
};

class MeshRenderer : public Renderer {
 public:
  // The mesh drawn: the filter's on the same object, or null.
  MeshPtr DrawnMesh() const;
};

class SkinnedMeshRenderer : public Renderer {
 public:
  MeshPtr sharedMesh;
};

}  // namespace gh
