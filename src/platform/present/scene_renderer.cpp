/*
 * Draws a world in two stages. Gather walks the object tree once and fills flat lists of cameras,
 * meshes, sprites and lines; DrawCamera then goes over those lists for one camera at a time,
 * opaque meshes first and the sorted transparent items after. The lists hold raw pointers into the
 * world and the asset cache, so they are good only while both stay unchanged, and Draw empties
 * them before gathering again. OpenGL state carries over from step to step, which makes the order
 * of the calls matter.
 */
#include "platform/present/scene_renderer.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/present/render_target.h"
#include "platform/present/shaders.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/sprite_renderer.h"

namespace gh::present {

// A mesh as gathered, with the values that filtering and sorting need copied out of its renderer.
// The material may be null, and drawing then uses defaults.
struct SceneRenderer::MeshItem {
  const GpuMesh* mesh;
  const Material* material;
  Mat4 model;
  int layer;
  int queue;
  int sortingOrder;
  bool transparent;
  std::uint64_t id;
};

// One entry of the transparent list. The index points into meshes_, sprites_ or lines_, as the
// kind says, so different things can be sorted together without copying their matrices.
struct SceneRenderer::SortedItem {
  enum Kind { Mesh, Sprite, Line } kind;
  size_t index;
  int queue;
  int sortingOrder;
  float distance;
  std::uint64_t id;
};

// The light of one frame, shared by all its cameras. The ambient colours already include the
// intensity, and toLight is a unit vector pointing from the surface towards the light.
struct SceneRenderer::Lighting {
  Vec3 sky, equator, ground;
  Vec3 toLight;
  Vec3 lightColour;
};

namespace {

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Decided by the start of the shader's name, so "Unlit/Color" is unlit. A mesh without a material
// is lit.
bool IsUnlit(const Material* m) {
  if (!m) return false;
  const std::string& shader = m->shader();
  return StartsWith(shader, "Unlit") || StartsWith(shader, "Sprites") || StartsWith(shader, "UI") ||
         StartsWith(shader, "GUI") || StartsWith(shader, "Particles");
}

// Either sign is enough: a shader with "Fade" in its name is transparent even at queue 2000, and
// so is any shader at queue 2500 or above.
bool IsTransparent(const Material* m) {
  if (!m) return false;
  const std::string& shader = m->shader();
  return m->renderQueue() >= 2500 || shader.find("Transparent") != std::string::npos ||
         shader.find("Fade") != std::string::npos;
}

Vec3 Rgb(const Color& c, float scale = 1) {
  return Vec3(c.r, c.g, c.b) * scale;
}

Color Multiply(const Color& a, const Color& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

SceneRenderer::SceneRenderer(GpuAssets& assets)
    : assets_(assets), meshProgram_(shaders::kMeshVertex, shaders::kMeshFragment) {}

SceneRenderer::~SceneRenderer() = default;

// Walks depth first, multiplying the parent's matrix by the local one, so a child's matrix holds
// the transforms of all its ancestors. An inactive object returns before its children are visited,
// which hides the whole branch.
void SceneRenderer::Gather(GameObject& object, const Mat4& parent) {
  if (!object.activeSelf()) return;
  const Transform& t = object.transform();
  const Mat4 model = parent * math::TRS(t.localPosition(), t.localRotation(), t.localScale());
  for (const auto& component : object.components()) {
    Component* c = component.get();
    if (c->destroyed() || !c->enabled()) continue;
    if (auto* camera = dynamic_cast<const Camera*>(c)) {
      cameras_.push_back(camera);
      continue;
    }
    auto* renderer = dynamic_cast<const Renderer*>(c);
    if (!renderer) continue;
    if (auto* sprite = dynamic_cast<const SpriteRenderer*>(renderer)) {
      if (!sprite->sprite.empty()) sprites_.push_back({sprite, model});
      continue;
    }
    if (auto* line = dynamic_cast<const LineRenderer*>(renderer)) {
      if (line->positionCount() >= 2) lines_.push_back(line);
      continue;
    }
    MeshPtr mesh;
    if (auto* meshRenderer = dynamic_cast<const MeshRenderer*>(renderer))
      mesh = meshRenderer->DrawnMesh();
    else if (auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(renderer))
      mesh = skinned->sharedMesh;
    const GpuMesh* gpu = assets_.MeshFor(mesh);
    // Covers renderers of other kinds too: their mesh stays null, and MeshFor answers null for
    // that.
    if (!gpu) continue;
    const Material* material = renderer->sharedMaterial().get();
    meshes_.push_back({gpu, material, model, object.layer(),
                       material ? material->renderQueue() : RenderQueue::Geometry,
                       renderer->sortingOrder, IsTransparent(material), renderer->InstanceId()});
  }
  for (Transform* child : t.children()) Gather(child->gameObject(), model);
}

void SceneRenderer::Draw(World& world, const RenderTarget& target) {
  const int width = target.width(), height = target.height();
  stats_ = {};
  cameras_.clear();
  meshes_.clear();
  sprites_.clear();
  lines_.clear();
  std::vector<GameObject*> roots;
  // Only roots are collected, because Gather reaches the children itself; adding them here would
  // draw them twice.
  world.ForEachGameObject([&](GameObject& o) {
    if (!o.transform().parent() && !o.destroyRequested()) roots.push_back(&o);
  });
  // Creation order among roots keeps equal items in a steady order.
  std::sort(roots.begin(), roots.end(), [](const GameObject* a, const GameObject* b) {
    return a->InstanceId() < b->InstanceId();
  });
  for (GameObject* root : roots) Gather(*root, Mat4(1));
  // Must be stable: cameras of equal depth then keep the order in which they were gathered, and so
  // do not swap places between frames.
  std::stable_sort(cameras_.begin(), cameras_.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

  Lighting lighting;
  const RenderSettings* settings = world.Service<RenderSettings>();
  static const RenderSettings kDefaults;
  const RenderSettings& s = settings ? *settings : kDefaults;
  const float intensity = s.ambientIntensity;
  // Flat ambient gives all three directions the same colour, so the shader needs no separate case
  // for it.
  if (s.ambientMode == AmbientMode::Flat) {
    lighting.sky = lighting.equator = lighting.ground = Rgb(s.ambientSkyColor, intensity);
  } else {
    lighting.sky = Rgb(s.ambientSkyColor, intensity);
    lighting.equator = Rgb(s.ambientEquatorColor, intensity);
    lighting.ground = Rgb(s.ambientGroundColor, intensity);
  }
  // One key light from above and in front of a default camera (which looks
  // along +z), warm white: enough to read shapes, spin and cushions.
  lighting.toLight = glm::normalize(Vec3(0.32f, 0.77f, -0.56f));
  lighting.lightColour = Vec3(1.0f, 0.97f, 0.9f) * 0.55f;

  // Only opaque meshes write depth; without them nothing is ever hidden.
  const bool depth =
      std::any_of(meshes_.begin(), meshes_.end(), [](const MeshItem& m) { return !m.transparent; });
  // Comes after gathering, since the choice of framebuffer depends on whether an opaque mesh was
  // found. The test ignores layers, so a mesh that no camera sees still brings in the depth
  // buffer.
  target.Bind(depth);
  depthBuffer_ = depth;
  // Clears obey the scissor rectangle and the depth mask, so both are reset first. Without that,
  // state left by earlier drawing could keep part of the last frame.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (const Camera* camera : cameras_) DrawCamera(*camera, width, height, lighting);
  stats_.cameras = static_cast<int>(cameras_.size());
  // Cameras leave their own rectangle set; overlays drawn afterwards need the full target.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
}

// Draws the gathered lists through one camera. It sets the state it depends on itself, because the
// previous camera ends with blending on and culling off.
void SceneRenderer::DrawCamera(const Camera& camera, int width, int height,
                               const Lighting& lighting) {
  const Vec4 rect = camera.pixelRect();
  const int x = static_cast<int>(rect.x), y = static_cast<int>(rect.y);
  const int w = static_cast<int>(rect.z), h = static_cast<int>(rect.w);
  if (w <= 0 || h <= 0 || x >= width || y >= height) return;
  glViewport(x, y, w, h);
  // The viewport does not limit glClear, but the scissor does. Without it, a camera covering half
  // the screen would wipe the other half when clearing.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  // Whether the depth buffer may hold anything that hides what is drawn.
  bool depthInUse = depthBuffer_;
  switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor: {
      const Color& c = camera.backgroundColor;
      glClearColor(c.r, c.g, c.b, 1);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      depthInUse = false;
      break;
    }
    case CameraClearFlags::Depth:
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
      depthInUse = false;
      break;
    // Keeps both picture and depth, so what earlier cameras drew can still hide things; depthInUse
    // therefore keeps its starting value.
    case CameraClearFlags::Nothing:
      break;
  }
  const Mat4 view = camera.worldToCameraMatrix();
  const Mat4 viewProjection = camera.projectionMatrix() * view;
  const Vec3 cameraPosition = camera.transform().position();
  const std::uint32_t mask = camera.cullingMask;
  // The range check comes first because shifting a 32-bit value by 32 or more, or by a negative
  // count, is undefined. With a mask of 5, layers 0 and 2 are seen and layer 1 is not.
  auto seen = [mask](int layer) { return layer >= 0 && layer < 32 && (mask >> layer & 1u); };
  // Eye space looks along -z, so the sign is turned: a point at eye z -10 is at distance 10. This
  // is depth along the view, not the straight line to the camera.
  auto distance = [&view](const Vec3& p) { return -(view * Vec4(p, 1)).z; };

  // Opaque meshes.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  meshProgram_.Use();
  for (const MeshItem& item : meshes_)
    if (!item.transparent && seen(item.layer)) {
      DrawMesh(item, viewProjection, cameraPosition, lighting);
      depthInUse = true;
    }

  // Everything transparent, back to front.
  sorted_.clear();
  for (size_t i = 0; i < meshes_.size(); ++i) {
    const MeshItem& m = meshes_[i];
    if (m.transparent && seen(m.layer))
      sorted_.push_back(
          {SortedItem::Mesh, i, m.queue, m.sortingOrder, distance(Vec3(m.model[3])), m.id});
  }
  for (size_t i = 0; i < sprites_.size(); ++i) {
    const SpriteRenderer& s = *sprites_[i].sprite;
    if (!seen(s.gameObject().layer())) continue;
    const Material* material = s.sharedMaterial().get();
    // A sprite whose material has the Geometry queue is moved to Transparent, so that it sorts
    // among the other blended items; other queues are kept.
    const int queue = material && material->renderQueue() != RenderQueue::Geometry
                          ? material->renderQueue()
                          : RenderQueue::Transparent;
    sorted_.push_back({SortedItem::Sprite, i, queue, s.sortingOrder,
                       distance(Vec3(sprites_[i].model[3])), s.InstanceId()});
  }
  for (size_t i = 0; i < lines_.size(); ++i) {
    const LineRenderer& l = *lines_[i];
    if (!seen(l.gameObject().layer())) continue;
    const Material* material = l.sharedMaterial().get();
    // Lines never sort below queue 3000: a material at 2000 is raised to 3000, while one at 3100
    // stays there.
    sorted_.push_back({SortedItem::Line, i,
                       material ? std::max(material->renderQueue(), 3000) : 3000, l.sortingOrder,
                       distance(l.transform().position()), l.InstanceId()});
  }
  // Distance counts only between items with equal queue and sorting order: an item of order 0 at
  // distance 5 is drawn before one of order 1 at distance 20. The id settles exact ties, so the
  // result is steady although std::sort is not stable.
  std::sort(sorted_.begin(), sorted_.end(), [](const SortedItem& a, const SortedItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.distance != b.distance) return a.distance > b.distance;
    return a.id < b.id;
  });

  glEnable(GL_BLEND);
  // Alpha adds up as coverage instead of being multiplied by itself: 0.5 drawn over 0.5 gives 0.5
  // + 0.5 * 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Transparent items are still tested against opaque depth but leave none of their own, so they
  // cannot cut holes into what is blended later.
  glDepthMask(GL_FALSE);
  // Flipped or turned sprites and line quads may wind either way, and culling would drop some of
  // them.
  glDisable(GL_CULL_FACE);
  // Nothing to be hidden behind (a 2D scene): every pixel would pass the
  // test, which a software rasteriser still pays for.
  if (!depthInUse) glDisable(GL_DEPTH_TEST);
  bool batching = false;
  auto beginBatch = [&] {
    if (batching) return;
    batch_.Begin(viewProjection, [this] { ++stats_.drawCalls; });
    batching = true;
  };
  for (const SortedItem& item : sorted_) {
    switch (item.kind) {
      case SortedItem::Mesh:
        // Waiting quads have to be drawn before the mesh, or the sorted order would be lost. The
        // sequence sprite, sprite, mesh, sprite thus takes two batches.
        if (batching) batch_.Flush(), batching = false;
        glEnable(GL_BLEND);  // the batch may have left it off
        meshProgram_.Use();
        DrawMesh(meshes_[item.index], viewProjection, cameraPosition, lighting);
        break;
      case SortedItem::Sprite:
        beginBatch();
        AddSprite(*sprites_[item.index].sprite, sprites_[item.index].model);
        break;
      case SortedItem::Line:
        beginBatch();
        AddLine(*lines_[item.index], camera);
        break;
    }
  }
  if (batching) batch_.Flush();
  glDepthMask(GL_TRUE);
}

void SceneRenderer::DrawMesh(const MeshItem& item, const Mat4& viewProjection,
                             const Vec3& cameraPosition, const Lighting& lighting) {
  const Material* m = item.material;
  const ShaderProgram& p = meshProgram_;
  p.Set("uModel", item.model);
  // The inverse transpose keeps normals at right angles to a surface under uneven scale: with
  // scale (2, 1, 1) a normal's x is halved, not doubled.
  p.Set("uNormalMatrix", Mat4(glm::transpose(glm::inverse(glm::mat3(item.model)))));
  p.Set("uViewProjection", viewProjection);
  const Vec2 scale = m ? m->mainTextureScale() : Vec2(1);
  const Vec2 offset = m ? m->mainTextureOffset() : Vec2(0);
  p.Set("uUvTransform", Vec4(scale, offset));
  p.Set("uColor", m ? m->color() : Color{});
  p.Set("uLit", IsUnlit(m) ? 0 : 1);
  p.Set("uToLight", lighting.toLight);
  p.Set("uLightColor", lighting.lightColour);
  p.Set("uSky", lighting.sky);
  p.Set("uEquator", lighting.equator);
  p.Set("uGround", lighting.ground);
  p.Set("uCamera", cameraPosition);
  // Materials lacking these properties, and meshes with no material, get the fixed values 0.6 and
  // 0.35.
  p.Set("uGloss", m && m->HasProperty("_Glossiness") ? m->GetFloat("_Glossiness") : 0.6f);
  p.Set("uSpecular", m && m->HasProperty("_Specular") ? m->GetFloat("_Specular") : 0.35f);
  p.Set("uTexture", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, assets_.TextureNamed(m ? m->mainTexture() : std::string()).id());
  // A negative determinant means the scale mirrors the mesh and turns its winding round: (-1, 1,
  // 1) gives -1, while (-1, -1, 1) gives 1 and needs no swap. It is set for every opaque mesh
  // because the setting outlasts the draw; transparent ones are drawn without culling.
  if (!item.transparent) glFrontFace(glm::determinant(glm::mat3(item.model)) < 0 ? GL_CCW : GL_CW);
  item.mesh->Draw();
  ++stats_.drawCalls;
  ++stats_.meshes;
}

void SceneRenderer::AddSprite(const SpriteRenderer& sprite, const Mat4& model) {
  const SpriteRegion& region = assets_.sprites().Find(sprite.sprite);
  Vec2 size = sprite.spriteSize;
  // A sprite with no size of its own takes the picture's size in pixels.
  if ((size.x <= 0 || size.y <= 0) && region.size.x > 0) size = region.size;
  if (sprite.pixelsPerUnit <= 0 || size.x <= 0 || size.y <= 0) return;
  size /= sprite.pixelsPerUnit;
  // Puts the pivot at the local origin. A 200 x 100 pixel sprite at 100 pixels per unit is 2 x 1
  // units; with pivot (0.5, 0.5) it runs from (-1, -0.5) to (1, 0.5).
  const Vec2 lo = -sprite.pivot * size, hi = lo + size;
  const Material* material = sprite.sharedMaterial().get();
  const Color colour = material ? Multiply(sprite.color, material->color()) : sprite.color;
  const Vec2 uvSize = region.uvMax - region.uvMin;
  // A corner of the picture (x from its left, y from its bottom) and where
  // it lands on the sprite, mirrored when flipped.
  auto corner = [&](Vec2 f) {
    // Only the position is mirrored, not the texture coordinate, so the flip stays inside the same
    // rectangle even when the pivot is off centre.
    const Vec2 at(sprite.flipX ? 1 - f.x : f.x, sprite.flipY ? 1 - f.y : f.y);
    const Vec2 local = lo + at * (hi - lo);
    return MakeVertex(Vec3(model * Vec4(local, 0, 1)), colour, region.uvMin + f * uvSize);
  };
  // The last argument is true if anything behind could show through: the region is not fully
  // opaque, or the tint has alpha below 1.
  batch_.UseTexture(region.page->id(), false, !region.opaque || colour.a < 1);
  batch_.AddQuad(corner({0, 0}), corner({1, 0}), corner({1, 1}), corner({0, 1}));
  ++stats_.sprites;
}

// Builds one flat quad per segment, turned to face this camera, which is why lines are built anew
// for each camera.
void SceneRenderer::AddLine(const LineRenderer& line, const Camera& camera) {
  std::vector<Vec3> points = line.WorldPositions();
  // Repeating the first point closes the loop: three points give three segments. Two points are
  // left alone, as closing them would draw the same segment twice.
  if (line.loop && points.size() > 2) points.push_back(points.front());
  const size_t n = points.size();
  if (n < 2) return;
  const Material* material = line.sharedMaterial().get();
  const Color tint = material ? material->color() : Color{};
  const Vec3 eye = camera.transform().position();
  const Vec3 forward = camera.transform().forward();
  batch_.UseTexture(assets_.white().id(), false);
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vec3 a = points[i], b = points[i + 1];
    const Vec3 along = b - a;
    // Compares squared length, so segments shorter than about 1e-6 are dropped; they have no
    // usable direction.
    if (glm::dot(along, along) < 1e-12f) continue;
    // Facing the camera: across the segment and the line of sight.
    const Vec3 sight = camera.orthographic ? forward : (a + b) * 0.5f - eye;
    Vec3 across = glm::cross(along, sight);
    // A segment pointing straight along the line of sight has a zero cross product, and
    // normalising that would give invalid numbers.
    if (glm::dot(across, across) < 1e-12f) continue;
    across = glm::normalize(across);
    // Progress goes by point index, not by length: with 5 points, the second segment runs from
    // 0.25 to 0.5 however long it is.
    const float ta = static_cast<float>(i) / (n - 1), tb = static_cast<float>(i + 1) / (n - 1);
    auto width = [&](float t) {
      // Half the width, since it is laid off on both sides: widths 2 and 4 at t 0.5 with
      // multiplier 1 give 1.5 each way.
      return math::LerpUnclamped(line.startWidth, line.endWidth, t) * line.widthMultiplier * 0.5f;
    };
    auto colour = [&](float t) {
      const Color& s = line.startColor;
      const Color& e = line.endColor;
      return Multiply(Color{s.r + (e.r - s.r) * t, s.g + (e.g - s.g) * t, s.b + (e.b - s.b) * t,
                            s.a + (e.a - s.a) * t},
                      tint);
    };
    const Vec3 ha = across * width(ta), hb = across * width(tb);
    batch_.AddQuad(MakeVertex(a - ha, colour(ta), {0, 0}), MakeVertex(b - hb, colour(tb), {1, 0}),
                   MakeVertex(b + hb, colour(tb), {1, 1}), MakeVertex(a + ha, colour(ta), {0, 1}));
  }
  ++stats_.lines;
}

}  // namespace gh::present
