#pragma once
// A collider made of a mesh's triangles. A static mesh collider keeps every
// triangle (concave shapes such as a table bed with holes); a collider on a
// moving body must be `convex`, and then is the convex hull of the vertices.
// Without a mesh of its own it takes the mesh of the MeshFilter on its
// object when it is enabled.
#include "platform/physics3d/collider.h"
#include "platform/render/mesh.h"

namespace gh {

class MeshCollider : public Collider {
 public:
  const MeshPtr& sharedMesh() const { return mesh_; }
  void SetSharedMesh(MeshPtr mesh);
  bool convex() const { return convex_; }
  void SetConvex(bool convex);

  void OnEnable() override;

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale) const override;

 private:
  MeshPtr mesh_;
  bool convex_ = false;
};

}  // namespace gh
