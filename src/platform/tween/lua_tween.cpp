// Lua face of the tweening library, module "Tweening": the factories of its
// callback kinds (tween callbacks, and a getter and a setter per value type
// that getter/setter tweens drive).
//
//   local getter = Tweening.Getter_float(function() return self.alpha end)
//   local setter = Tweening.Setter_float(function(v) self.alpha = v end, self)  -- f(self, v)
//   local done = Tweening.TweenCallback(function() print("done") end)
#include <cstdint>
#include <string>

#include "platform/engine/lua_rect.h"
#include "platform/lua/bind.h"
#include "platform/tween/lua_tween.h"

namespace gh {
namespace {

// One getter kind "Getter_<name>" () -> T and one setter kind "Setter_<name>" (T).
template <class T>
void GetterSetter(const lua::ModuleBuilder& m, const std::string& name) {
  m.CallbackKind<T()>("Getter_" + name).template CallbackKind<void(T)>("Setter_" + name);
}

}  // namespace

void RegisterTweenLua(lua::Binder& b) {
  lua::ModuleBuilder tweening = b.Module("Tweening");
  tweening.CallbackKind<void()>("TweenCallback").CallbackKind<void(int)>("TweenCallback_int");
  GetterSetter<Color>(tweening, "Color");
  GetterSetter<double>(tweening, "double");
  GetterSetter<Vec2>(tweening, "Vector2");
  GetterSetter<Vec3>(tweening, "Vector3");
  GetterSetter<float>(tweening, "float");
  GetterSetter<int>(tweening, "int");
  GetterSetter<std::uint32_t>(tweening, "uint");
  GetterSetter<std::int64_t>(tweening, "long");
  GetterSetter<std::uint64_t>(tweening, "ulong");
  GetterSetter<std::string>(tweening, "string");
  GetterSetter<Vec4>(tweening, "Vector4");
  GetterSetter<Quat>(tweening, "Quaternion");
  GetterSetter<Rect>(tweening, "Rect");
  GetterSetter<RectOffset>(tweening, "RectOffset");
}

}  // namespace gh
