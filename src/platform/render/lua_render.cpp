// Lua bindings of the render model, module "Engine": cameras and their clear
// flags.
//
//   local cam = Engine.Camera.main
//   cam.clearFlags = Engine.CameraClearFlags.SolidColor
//   cam.backgroundColor = {r = 0, g = 0, b = 0, a = 1}
//   local p = cam:WorldToScreenPoint(ball.transform.position)   -- pixels from bottom-left, z depth
//   cam.rect = {x = 0, y = 0, width = 0.5, height = 1}          -- viewport fractions
#include <cstdint>
#include <string>

#include "platform/engine/lua_engine.h"
#include "platform/engine/lua_rect.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "platform/render/camera.h"
#include "platform/render/lua_render.h"

namespace gh {
namespace {

Rect ToRect(const Vec4& v) {
  return {v.x, v.y, v.z, v.w};
}
Vec4 ToVec4(const Rect& r) {
  return {r.x, r.y, r.width, r.height};
}

}  // namespace

void RegisterRenderLua(lua::Binder& b) {
  World* w = LuaWorld(b.L());
  lua::ModuleBuilder engine = b.Module("Engine");
  engine.Enum<CameraClearFlags>("CameraClearFlags", {{"Skybox", CameraClearFlags::Skybox},
                                                     {"SolidColor", CameraClearFlags::SolidColor},
                                                     {"Depth", CameraClearFlags::Depth},
                                                     {"Nothing", CameraClearFlags::Nothing}});
  engine.Class<Camera, Component>("Camera")
      .StaticProperty("main", [w] { return Camera::Main(NeedWorld(w)); })
      .Property("fieldOfView", &Camera::fieldOfView, &Camera::fieldOfView)
      .Property("orthographic", &Camera::orthographic, &Camera::orthographic)
      .Property("orthographicSize", &Camera::orthographicSize, &Camera::orthographicSize)
      .Property("nearClipPlane", &Camera::nearClipPlane, &Camera::nearClipPlane)
      .Property("farClipPlane", &Camera::farClipPlane, &Camera::farClipPlane)
      .Property("depth", &Camera::depth, &Camera::depth)
      .Property("cullingMask", &Camera::cullingMask, &Camera::cullingMask)
      .Property("clearFlags", &Camera::clearFlags, &Camera::clearFlags)
      .Property("backgroundColor", &Camera::backgroundColor, &Camera::backgroundColor)
      .Property(
          "rect", [](Camera& c) { return ToRect(c.rect); },
          [](Camera& c, const Rect& r) { c.rect = ToVec4(r); })
      .Property("pixelRect", [](Camera& c) { return ToRect(c.pixelRect()); })
      .Property("pixelWidth", &Camera::pixelWidth)
      .Property("pixelHeight", &Camera::pixelHeight)
      .Property("aspect", &Camera::aspect, &Camera::SetAspect)
      .Function("ResetAspect", &Camera::ResetAspect)
      .Function("ResetProjectionMatrix", &Camera::ResetProjectionMatrix)
      .Function("SetReplacementShader",
                [](Camera& c, std::string shader, std::string tag) {
                  c.SetReplacementShader(std::move(shader), std::move(tag));
                })
      .Function("ResetReplacementShader", &Camera::ResetReplacementShader)
      .Function("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Function("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Function("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .Function("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .Function("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Function("ViewportToScreenPoint", &Camera::ViewportToScreenPoint);
}

}  // namespace gh
