/*
 * Derives a camera's matrices and converts points between world, viewport and screen. The world
 * conversions go through projectionMatrix and worldToCameraMatrix, the screen ones through
 * pixelRect, and each screen-to-world step passes through viewport space. Nothing is cached:
 * matrices and rects are worked out again on each call, so changes to the fields or the transform
 * show at once.
 */
#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/render/render_texture.h"

namespace gh {

Camera* Camera::Main(World& world) {
  for (GameObject* object : world.FindGameObjectsWithTag("MainCamera"))
    if (Camera* camera = object->GetComponent<Camera>(); camera && camera->isActiveAndEnabled())
      return camera;
  return nullptr;
}

Vec4 Camera::pixelRect() const {
  const ScreenInfo& screen = world().application().screen;
  const float w = static_cast<float>(targetTexture ? targetTexture->width() : screen.width);
  const float h = static_cast<float>(targetTexture ? targetTexture->height() : screen.height);
  // The edges are clamped, not the size: x 0.5 with width 1 on a screen 800 wide gives x 400 and
  // width 400.
  const float x0 = math::Clamp01(rect.x), y0 = math::Clamp01(rect.y);
  const float x1 = math::Clamp01(rect.x + rect.z), y1 = math::Clamp01(rect.y + rect.w);
  return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

float Camera::aspect() const {
  if (aspect_ > 0) return aspect_;
  Vec4 pixels = pixelRect();
  // A rect without height falls back to 1, which avoids dividing by zero.
  return pixels.w > 0 ? pixels.z / pixels.w : 1.0f;
}

Mat4 Camera::ComputedProjectionMatrix() const {
  const float a = aspect();
  if (orthographic) {
    // At size 5 and aspect 2 the view is 10 high and 20 wide.
    const float h = orthographicSize;
    return glm::ortho(-h * a, h * a, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspective(fieldOfView * math::kDeg2Rad, a, nearClipPlane, farClipPlane);
}

Mat4 Camera::projectionMatrix() const {
  return customProjection_ ? projection_ : ComputedProjectionMatrix();
}

void Camera::SetProjectionMatrix(const Mat4& matrix) {
  projection_ = matrix;
  customProjection_ = true;
}

Mat4 Camera::cameraToWorldMatrix() const {
  const Transform& t = transform();
  // The scale is fixed at 1, so a scaled object does not stretch the view; the flip turns the
  // transform's forward into camera -z.
  return math::TRS(t.position(), t.rotation(), Vec3(1)) * glm::scale(Mat4(1), Vec3(1, 1, -1));
}

Mat4 Camera::worldToCameraMatrix() const {
  return glm::inverse(cameraToWorldMatrix());
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec4 view = worldToCameraMatrix() * Vec4(world, 1);
  const Vec4 clip = projectionMatrix() * view;
  // A point with w 0 has no projection; it answers the centre and keeps its depth.
  if (clip.w == 0) return {0.5f, 0.5f, -view.z};
  const Vec3 ndc = Vec3(clip) / clip.w;
  // View z is negative in front of the camera, so the depth is its negation, and points behind get
  // a negative depth.
  return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, -view.z};
}

void Camera::UnprojectViewport(const Vec2& viewport, Vec3& nearPoint, Vec3& farPoint) const {
  const Mat4 inverse = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  // Maps 0..1 to clip -1..1, so 0.75 becomes 0.5.
  const float x = viewport.x * 2 - 1, y = viewport.y * 2 - 1;
  const Vec4 n = inverse * Vec4(x, y, -1, 1);
  const Vec4 f = inverse * Vec4(x, y, 1, 1);
  // Dividing by w undoes the perspective.
  nearPoint = Vec3(n) / n.w;
  farPoint = Vec3(f) / f.w;
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
  // The point on the line of sight through the viewport point whose depth in
  // front of the camera is viewport.z: exact for any projection matrix.
  Vec3 nearPoint, farPoint;
  UnprojectViewport(Vec2(viewport), nearPoint, farPoint);
  const Vec3 forward = transform().forward();
  const Vec3 origin = transform().position();
  const Vec3 along = farPoint - nearPoint;
  const float depthStep = glm::dot(along, forward);
  if (depthStep == 0) return nearPoint;
  // With near 0.3, far 1000 and a wanted depth of 10, t is 9.7 / 999.7, about 0.0097. It is not
  // clamped, so depths outside the planes work too.
  const float t = (viewport.z - glm::dot(nearPoint - origin, forward)) / depthStep;
  return nearPoint + along * t;
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& screen) const {
  const Vec4 pixels = pixelRect();
  // With a pixel rect at x 400 and 400 wide, screen x 500 gives 0.25; an empty side gives 0.
  return {pixels.z > 0 ? (screen.x - pixels.x) / pixels.z : 0.0f,
          pixels.w > 0 ? (screen.y - pixels.y) / pixels.w : 0.0f, screen.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& viewport) const {
  const Vec4 pixels = pixelRect();
  return {pixels.x + viewport.x * pixels.z, pixels.y + viewport.y * pixels.w, viewport.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vec3& viewport) const {
  Vec3 nearPoint, farPoint;
  UnprojectViewport(Vec2(viewport), nearPoint, farPoint);
  // Starting on the near plane instead of at the camera also suits orthographic views, whose rays
  // are parallel.
  return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(const Vec3& screen) const {
  return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace gh
