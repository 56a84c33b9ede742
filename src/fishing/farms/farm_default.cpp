/*
 * Turns design paths and screen pixels into world coordinates for one farm, and fits its camera
 * and borders to the screen. SetScript must run first, since it measures the screen; OnSetUp then
 * derives the path scale from the camera's half height and shrinks the camera on wide screens. The
 * conversions afterwards only read these stored values and the camera's current size.
 */
#include "fishing/farms/farm_default.h"

#include "fishing/farms/farm_script.h"

#include <cmath>

#include "platform/engine/world.h"
#include "platform/physics2d/collider2d.h"
#include "platform/render/camera.h"
#include "scripting/delegate_factory_registry.h"

namespace Game::Farms {

namespace {
constexpr float kPi = 3.1415927f;
}

void FarmDefault::SetScript(InjectableScript* script) {
  if (!script) return;
  const gh::ScreenInfo& screen = script->world().application().screen;
  float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  _screen = {w, h};
  float rx = w / FishPrefabDesign.x, ry = h / FishPrefabDesign.y;
  // A 2668 x 750 screen gives rx 2 and ry 1, so the scale is 0.5; 1334 x 1000 gives rx 1 and ry
  // 1.33, so it stays 1.
  _cameraScale = rx > ry ? ry / rx : 1.0f;
  _screenWhRate = h > 0 ? w / h : 1.0f;
  _centerOffset = -0.5f * FishPathDesign;
  _centerOffset3V = gh::Vec3(0);
}

// Meant to run once for a camera: it multiplies the camera's size by the scale, so another call
// would shrink the view again.
void FarmDefault::OnSetUp(FarmScript& farm) {
  gh::Camera* camera = farm.MainCamera;
  float o = camera ? camera->orthographicSize : 5.0f;
  _fishPathScale3V = 0.01f;
  // Uses the size before shrinking, so paths cover the same world area on every screen. With o = 5
  // one design unit is 10 / 576, about 0.0174.
  _fishPathScale = 2 * o / 576.0f;
  // With o = 5 on a 2668 x 750 screen o2 is 2.5 and the side bounds sit at 8.89 either way, just
  // where a 1334 x 750 screen puts them.
  float o2 = o * _cameraScale;
  if (camera) camera->orthographicSize = o2;
  if (farm.Platform) farm.Platform->transform().SetLocalScale(gh::Vec3(_cameraScale));
  if (farm.BoundsUp) farm.BoundsUp->transform().SetPosition({0, o2, 0});
  if (farm.BoundsDown) farm.BoundsDown->transform().SetPosition({0, -o2, 0});
  if (farm.BoundsLeft) farm.BoundsLeft->transform().SetPosition({-o2 * _screenWhRate, 0, 0});
  if (farm.BoundsRight) farm.BoundsRight->transform().SetPosition({o2 * _screenWhRate, 0, 0});
  if (farm.Box) farm.Box->transform().SetLocalScale({o2 * _screenWhRate, o2, 1});
}

FishPathArray FarmDefault::CalculatePath(gh::Camera*, float rotation, const FishPathArray& paths,
                                         bool flipX, bool flipY, bool is3v) {
  // The code below reads paths[0], so an empty array has to leave here.
  if (paths.empty()) return paths;
  float r = rotation * kPi / 180.0f;
  gh::Vec2 dir(std::cos(r), std::sin(r));
  // All paths turn about the start of the first one, so segments that join before the rotation
  // still join after it.
  gh::Vec2 start(paths[0].StartPoint.x, paths[0].StartPoint.y);
  FishPathArray out;
  out.reserve(paths.size());
  for (const FishPath& p : paths)
    out.push_back(is3v ? Transfer3V(p, _centerOffset3V, _fishPathScale3V, flipX, flipY)
                       : Transfer(p, _centerOffset, start, dir, _fishPathScale, flipX, flipY));
  return out;
}

// rotation holds the cosine and sine of the angle. With start (512, 288), offset (-512, -288) and
// 90 degrees, the point (612, 288) turns to (512, 388), moves to (0, 100) and is then scaled.
// Flipping comes last, so it mirrors about the world origin and not about the path's start.
gh::Vec2 FarmDefault::TransPoint(const gh::Vec2& point, const gh::Vec2& offset,
                                 const gh::Vec2& startPoint, const gh::Vec2& rotation, float scale,
                                 bool flipX, bool flipY) {
  gh::Vec2 d = point - startPoint;
  gh::Vec2 q = startPoint +
               gh::Vec2(d.x * rotation.x - d.y * rotation.y, d.x * rotation.y + d.y * rotation.x) +
               offset;
  gh::Vec2 result(scale * q.x, scale * q.y);
  if (flipX) result.x = -result.x;
  if (flipY) result.y = -result.y;
  return result;
}

FishPath FarmDefault::Transfer(const FishPath& path, const gh::Vec2& offset,
                               const gh::Vec2& startPoint, const gh::Vec2& rotation, float scale,
                               bool flipX, bool flipY) {
  auto t = [&](const gh::Vec3& p) {
    gh::Vec2 v = TransPoint(gh::Vec2(p.x, p.y), offset, startPoint, rotation, scale, flipX, flipY);
    return gh::Vec3(v, 0);
  };
  return {t(path.StartPoint), t(path.EndedPoint), t(path.CtrlPoint), path.Duration};
}

gh::Vec3 FarmDefault::TransPoint3V(const gh::Vec3& point, const gh::Vec3& offset, float scale,
                                   bool flipX, bool flipY) {
  gh::Vec3 r((point.x + offset.x) * scale, (point.y + offset.y) * scale,
             (point.z + offset.z) * scale);
  // Flips mirror x and y only; the depth keeps its sign.
  if (flipX) r.x = -r.x;
  if (flipY) r.y = -r.y;
  return r;
}

FishPath FarmDefault::Transfer3V(const FishPath& path, const gh::Vec3& offset, float scale,
                                 bool flipX, bool flipY) {
  return {TransPoint3V(path.StartPoint, offset, scale, flipX, flipY),
          TransPoint3V(path.EndedPoint, offset, scale, flipX, flipY),
          TransPoint3V(path.CtrlPoint, offset, scale, flipX, flipY), path.Duration};
}

// Pixel (0, 0) is the lower left corner. With size 5 on a 1334 x 750 screen k is 10 / 750, so
// (1334, 750) becomes (8.89, 5). The screen height must not be zero, as k divides by it.
gh::Vec3 FarmDefault::CalculatePosition(gh::Camera* camera, const gh::Vec2& point) {
  float size = camera ? camera->orthographicSize : 5.0f;
  float k = 2 * size / _screen.y;
  return {(point.x - 0.5f * _screen.x) * k, (point.y - 0.5f * _screen.y) * k, 0};
}

// Inverse of CalculatePosition as long as the camera size is unchanged between the two; z is
// ignored.
gh::Vec2 FarmDefault::CalculateScreenPoint(gh::Camera* camera, const gh::Vec3& point) {
  float size = camera ? camera->orthographicSize : 5.0f;
  float k = 2 * size / _screen.y;
  return {0.5f * _screen.x + point.x / k, 0.5f * _screen.y + point.y / k};
}

void RegisterFarmDelegates() {
  DelegateFactoryRegistry::Instance().Register<FarmDefault>("Game.Farms.FarmDefault");
}

}  // namespace Game::Farms
