#pragma once
// A camera: where the scene is seen from (its transform) and how it is
// projected (perspective or orthographic), onto which part of the screen.
//
// Conventions, those of the engine:
// - Camera space is right-handed with the camera looking along -z; the view
//   matrix is the inverse of the camera's unscaled pose with z negated.
// - Projection matrices are in the OpenGL form: clip z from -1 (near plane)
//   to 1 (far plane).
// - Screen points are in pixels from the bottom-left corner of the screen
//   (gh::Application::screen); their z is the depth in front of the camera
//   in world units. Viewport points run 0..1 across the camera's rect.
// - The aspect ratio follows the camera's pixel rect unless it is set.
// - A projection matrix set from outside (a blend, say) is used as it stands
//   until ResetProjectionMatrix; every conversion goes through the matrix in
//   use, so a viewer and the hit tests always agree.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/math/math.h"
#include "platform/math/ray.h"

namespace gh {

class RenderTexture;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
 public:
  // The first enabled camera on an active object tagged "MainCamera".
  static Camera* Main(World& world);

  float fieldOfView = 60;  // vertical, degrees
  bool orthographic = false;
  float orthographicSize = 5;  // half the height of the view, world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;  // drawing order among cameras
  std::uint32_t cullingMask = 0xFFFFFFFFu;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 0};
  Vec4 rect{0, 0, 1, 1};  // x, y, width, height as fractions of the screen (or target)

  // Where the camera draws: the screen, or this texture (whose size then
  // stands for the screen's in the pixel rect).
  std::shared_ptr<RenderTexture> targetTexture;

  // Drawing every object with this shader instead of its own, limited to
  // objects whose shader has the tag `tag` ("" for all); "" for none.
  void SetReplacementShader(std::string shader, std::string tag) {
    replacementShader_ = std::move(shader), replacementTag_ = std::move(tag);
  }
  void ResetReplacementShader() { replacementShader_.clear(), replacementTag_.clear(); }
  const std::string& replacementShader() const { return replacementShader_; }
  const std::string& replacementTag() const { return replacementTag_; }

  // Width / height: set, or that of the pixel rect.
  float aspect() const;
  void SetAspect(float aspect) { aspect_ = aspect; }
  void ResetAspect() { aspect_ = 0; }

  // The pixel rect on the screen: x, y, width, height.
  Vec4 pixelRect() const;
  float pixelWidth() const { return pixelRect().z; }
  float pixelHeight() const { return pixelRect().w; }

  // The matrix in use: the one set from outside, else the one computed from
  // the fields above.
  Mat4 projectionMatrix() const;
  void SetProjectionMatrix(const Mat4& matrix);
  void ResetProjectionMatrix() { customProjection_ = false; }
  bool hasCustomProjection() const { return customProjection_; }
  Mat4 ComputedProjectionMatrix() const;

  Mat4 worldToCameraMatrix() const;
  Mat4 cameraToWorldMatrix() const;

  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 ScreenToViewportPoint(const Vec3& screen) const;
  Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
  // From the near plane through the point (z is ignored).
  Ray ViewportPointToRay(const Vec3& viewport) const;
  Ray ScreenPointToRay(const Vec3& screen) const;

 private:
  // The points of the view volume's near and far planes seen at a viewport point.
  void UnprojectViewport(const Vec2& viewport, Vec3& nearPoint, Vec3& farPoint) const;

  std::string replacementShader_;
  std::string replacementTag_;
  float aspect_ = 0;  // 0: from the pixel rect
  bool customProjection_ = false;
  Mat4 projection_{1};
};

}  // namespace gh
