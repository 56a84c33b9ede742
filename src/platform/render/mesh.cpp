/*
 * Generates the vertices, normals, texture coordinates and triangles of the built-in primitives
 * and measures a mesh's bounding box. Mesh::Primitive picks a builder by name; the flat shapes are
 * assembled from AddQuad, the round ones from rings of vertices. The builders keep vertices,
 * normals and uv the same length, since one triangle index addresses all three.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace gh {
namespace {

// Faces are wound clockwise as seen from their front (left-handed engine).
void AddQuad(Mesh& m, const Vec3& center, const Vec3& right, const Vec3& up, const Vec3& normal) {
  // Taken before the vertices are added, so that several quads can share one mesh: the cube's
  // second face starts at index 4.
  int base = static_cast<int>(m.vertices.size());
  // right and up are half edges, so a right of length 0.5 gives a side of 1. For the winding to
  // agree with the normal, the normal must point along cross(up, right): for right = +x and up =
  // +y that is -z.
  m.vertices.push_back(center - right - up);
  m.vertices.push_back(center + right - up);
  m.vertices.push_back(center - right + up);
  m.vertices.push_back(center + right + up);
  for (int i = 0; i < 4; ++i) m.normals.push_back(normal);
  m.uv.insert(m.uv.end(), {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  m.triangles.insert(m.triangles.end(), {base, base + 2, base + 1, base + 2, base + 3, base + 1});
}

MeshPtr MakeQuad() {
  // 1 x 1 in the x-y plane, facing -z (toward a default camera).
  auto m = std::make_shared<Mesh>("Quad");
  AddQuad(*m, Vec3(0), {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
  return m;
}

MeshPtr MakePlane() {
  // 10 x 10 in the x-z plane, facing up.
  auto m = std::make_shared<Mesh>("Plane");
  AddQuad(*m, Vec3(0), {5, 0, 0}, {0, 0, 5}, {0, 1, 0});
  return m;
}

MeshPtr MakeCube() {
  auto m = std::make_shared<Mesh>("Cube");
  const float h = 0.5f;
  // Each face has four vertices of its own, 24 in all, because a corner needs a different normal
  // for each of the three faces that meet there.
  AddQuad(*m, {0, 0, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, -1});
  AddQuad(*m, {0, 0, h}, {-h, 0, 0}, {0, h, 0}, {0, 0, 1});
  AddQuad(*m, {h, 0, 0}, {0, 0, h}, {0, h, 0}, {1, 0, 0});
  AddQuad(*m, {-h, 0, 0}, {0, 0, -h}, {0, h, 0}, {-1, 0, 0});
  AddQuad(*m, {0, h, 0}, {h, 0, 0}, {0, 0, h}, {0, 1, 0});
  AddQuad(*m, {0, -h, 0}, {h, 0, 0}, {0, 0, -h}, {0, -1, 0});
  return m;
}

MeshPtr MakeSphere() {
  // Diameter 1, 24 segments round and 16 from pole to pole.
  auto m = std::make_shared<Mesh>("Sphere");
  const int segments = 24, rings = 16;
  // Rings run from the bottom pole (v = 0, y = -0.5) to the top. Both loops include their end
  // value, giving 17 rings of 25 vertices: the last vertex of a ring lies where the first does but
  // has u = 1 instead of 0, so the texture does not run backwards across the seam.
  for (int r = 0; r <= rings; ++r) {
    float v = static_cast<float>(r) / rings;
    float polar = v * math::kPi;
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / segments;
      float azimuth = u * 2.0f * math::kPi;
      Vec3 n{std::sin(polar) * std::sin(azimuth), -std::cos(polar),
             std::sin(polar) * std::cos(azimuth)};
      m->vertices.push_back(n * 0.5f);
      m->normals.push_back(n);
      m->uv.push_back({u, v});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // b is the vertex directly above a, one ring further: for r = 1, s = 2, a = 27 and b = 52.
      // At the poles a ring shrinks to a point, so one of the two triangles there has practically
      // no area.
      int a = r * (segments + 1) + s, b = a + segments + 1;
      m->triangles.insert(m->triangles.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  return m;
}

MeshPtr MakeCylinder() {
  // Diameter 1, height 2 along y, 24 segments, with flat caps.
  auto m = std::make_shared<Mesh>("Cylinder");
  const int segments = 24;
  for (int s = 0; s <= segments; ++s) {
    float u = static_cast<float>(s) / segments;
    float a = u * 2.0f * math::kPi;
    Vec3 n{std::sin(a), 0, std::cos(a)};
    m->vertices.push_back(n * 0.5f + Vec3(0, -1, 0));
    m->vertices.push_back(n * 0.5f + Vec3(0, 1, 0));
    m->normals.insert(m->normals.end(), {n, n});
    m->uv.insert(m->uv.end(), {{u, 0}, {u, 1}});
  }
  for (int s = 0; s < segments; ++s) {
    // Side vertices come in pairs, bottom at an even index and top at the next, so a + 1 is above
    // a and b starts the next pair.
    int a = s * 2, b = a + 2;
    m->triangles.insert(m->triangles.end(), {a, b, a + 1, b, b + 1, a + 1});
  }
  for (float y : {1.0f, -1.0f}) {
    // Caps repeat the rim positions because their normals point along y, not outward. With 50 side
    // vertices, the top cap's centre is index 50 and its rim 51 to 75; the bottom centre is 76.
    int center = static_cast<int>(m->vertices.size());
    m->vertices.push_back({0, y, 0});
    m->normals.push_back({0, y, 0});
    m->uv.push_back({0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
      float a = static_cast<float>(s) / segments * 2.0f * math::kPi;
      m->vertices.push_back({std::sin(a) * 0.5f, y, std::cos(a) * 0.5f});
      m->normals.push_back({0, y, 0});
      m->uv.push_back({0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
    }
    for (int s = 0; s < segments; ++s) {
      int a = center + 1 + s, b = a + 1;
      // The rim runs clockwise when seen from above, so the bottom cap, seen from below, needs the
      // reverse order.
      if (y > 0)
        m->triangles.insert(m->triangles.end(), {center, a, b});
      else
        m->triangles.insert(m->triangles.end(), {center, b, a});
    }
  }
  return m;
}

}  // namespace

// The match is exact, including case, and each call builds a new mesh; RenderAssets::GetMesh is
// what makes users share one.
MeshPtr Mesh::Primitive(const std::string& name) {
  if (name == "Quad") return MakeQuad();
  if (name == "Plane") return MakePlane();
  if (name == "Cube") return MakeCube();
  if (name == "Sphere") return MakeSphere();
  if (name == "Cylinder") return MakeCylinder();
  return nullptr;
}

Bounds Mesh::bounds() const {
  if (vertices.empty()) return {};
  // Starting from a vertex rather than from zero keeps the origin out of the box of a mesh that
  // lies away from it.
  Vec3 lo = vertices.front(), hi = vertices.front();
  for (const Vec3& v : vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace gh
