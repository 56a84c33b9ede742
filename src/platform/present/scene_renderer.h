#pragma once
// Draws the render model of a world with OpenGL: every enabled camera, in
// the order of its depth, over its pixel rect of the screen, with its clear
// flags, projection matrix (as set, blends included) and culling mask.
//
// Per camera, opaque meshes first (depth-tested and written, back faces
// culled), then everything transparent back to front in one sorted list:
// transparent meshes, lines and sprites, by render queue, then sorting order,
// then distance from the camera, then age. Sprites and lines go through a
// vertex batch, so neighbours in that order that share a texture (an atlas
// page) are one draw call.
//
// The engine is left-handed and its faces are clockwise seen from the
// front; the view matrix mirrors z into OpenGL's right-handed eye space,
// which keeps faces clockwise on screen: clockwise is the front face here,
// swapped for objects scaled through a mirror.
#include <memory>
#include <vector>

#include "platform/math/math.h"
#include "platform/present/frame_stats.h"
#include "platform/present/render_assets_gpu.h"
#include "platform/present/shader_program.h"
#include "platform/present/vertex_batch.h"

namespace gh {
class World;
class GameObject;
class Camera;
class Renderer;
class SpriteRenderer;
class LineRenderer;
class Material;
}  // namespace gh

namespace gh::present {
class RenderTarget;
}

namespace gh::present {

class SceneRenderer {
 public:
  explicit SceneRenderer(GpuAssets& assets);
  ~SceneRenderer();

  // Draws the world into `target` (the screen), which it binds: with its
  // depth buffer only when something opaque is drawn.
  void Draw(World& world, const RenderTarget& target);
  const FrameStats& stats() const { return stats_; }
  FrameStats& mutableStats() { return stats_; }
  // The batch, for overlays drawn after the scene (UI, text).
  VertexBatch& batch() { return batch_; }

 private:
  struct MeshItem;
  struct SortedItem;
  struct Lighting;
  void Gather(GameObject& object, const Mat4& parent);
  void DrawCamera(const Camera& camera, int width, int height, const Lighting& lighting);
  void DrawMesh(const MeshItem& item, const Mat4& viewProjection, const Vec3& cameraPosition,
                const Lighting& lighting);
  void AddSprite(const SpriteRenderer& sprite, const Mat4& model);
  void AddLine(const LineRenderer& line, const Camera& camera);

  GpuAssets& assets_;
  ShaderProgram meshProgram_;
  VertexBatch batch_;
  FrameStats stats_;
  bool depthBuffer_ = true;  // this frame draws with one
  std::vector<const Camera*> cameras_;
  std::vector<MeshItem> meshes_;
  struct SpriteItem {
    const SpriteRenderer* sprite;
    Mat4 model;
  };
  std::vector<SpriteItem> sprites_;
  std::vector<const LineRenderer*> lines_;
  std::vector<SortedItem> sorted_;
};

}  // namespace gh::present
