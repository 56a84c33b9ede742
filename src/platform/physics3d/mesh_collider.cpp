/*
 * Builds the Bullet shape of a mesh collider: a hull of the vertices when convex, otherwise the
 * triangles themselves, or an empty shape when the mesh has too little data. The scale is
 * multiplied into the points as they are copied.
 */
#include "platform/physics3d/mesh_collider.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include "platform/physics3d/bullet_convert.h"
#include "platform/render/mesh_renderer.h"

namespace gh {

namespace {

// A triangle mesh shape that owns its triangles.
class OwningTriangleMeshShape : public btBvhTriangleMeshShape {
 public:
  // The base is initialised first and keeps the raw pointer; moving the unique_ptr afterwards
  // leaves the address unchanged.
  explicit OwningTriangleMeshShape(std::unique_ptr<btTriangleMesh> mesh)
      : btBvhTriangleMeshShape(mesh.get(), true), mesh_(std::move(mesh)) {}

 private:
  std::unique_ptr<btTriangleMesh> mesh_;
};

}  // namespace

void MeshCollider::SetSharedMesh(MeshPtr mesh) {
  mesh_ = std::move(mesh);
  ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
  convex_ = convex;
  ShapeChanged();
}

void MeshCollider::OnEnable() {
  // Must precede the base call, which builds the shape. A mesh taken here is kept, so enabling
  // again does not consult the filter.
  if (!mesh_)
    if (auto* filter = gameObject().GetComponent<MeshFilter>()) mesh_ = filter->sharedMesh();
  Collider::OnEnable();
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const Vec3& scale) const {
  const Mesh* mesh = mesh_.get();
  // The minimum of three indices holds for convex meshes too: vertices alone give an empty shape.
  bool usable = mesh && !mesh->vertices.empty() && mesh->triangles.size() >= 3;
  if (!usable) return std::make_unique<btEmptyShape>();
  if (convex_) {
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounds update, which is then done once after the loop.
    for (const Vec3& v : mesh->vertices) hull->addPoint(bullet::ToBt(v * scale), false);
    hull->recalcLocalAabb();
    hull->setMargin(0.01f);
    return hull;
  }
  auto triangles = std::make_unique<btTriangleMesh>();
  const auto& idx = mesh->triangles;
  const auto& vs = mesh->vertices;
  // An incomplete last triangle is dropped: 7 indices make two triangles.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    auto at = [&](int k) { return bullet::ToBt(vs.at(static_cast<size_t>(k)) * scale); };
    triangles->addTriangle(at(idx[i]), at(idx[i + 1]), at(idx[i + 2]), true);
  }
  return std::make_unique<OwningTriangleMeshShape>(std::move(triangles));
}

}  // namespace gh
