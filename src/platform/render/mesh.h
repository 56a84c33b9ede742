#pragma once
// Meshes: named geometry held by shared pointer, since many renderers show
// the same mesh. The engine's primitives ("Quad", "Plane", "Cube", "Sphere", "Cylinder")
// come with their vertices; any other name stands for a model asset that a
// viewer loads by that name, and may carry geometry of its own.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/math.h"

namespace gh {

struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};  // half the size on each axis
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
};

class Mesh {
 public:
  explicit Mesh(std::string name = {}) : name_(std::move(name)) {}

  // A primitive of that name with its geometry, or null for other names.
  static std::shared_ptr<Mesh> Primitive(const std::string& name);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<int> triangles;  // three vertex indices per triangle, clockwise seen from outside

  // Axis-aligned box around the vertices (empty box at the origin without any).
  Bounds bounds() const;

 private:
  std::string name_;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace gh
