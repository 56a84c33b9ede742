// Lua face of the tweening library, module "Tweening": tweens of transforms
// and of values read and written through getters and setters, sequences,
// their enumerations, and the factories of the library's callback kinds.
//
//   local T = Tweening
//   local move = T.Tweens.Move(go.transform, {x = 0, y = 2, z = 0}, 0.5)
//   move:SetEase(T.Ease.OutBack):SetLoops(2, T.LoopType.Yoyo):OnComplete(function() ... end)
//   T.Tweens.To(function() return self.alpha end, function(v) self.alpha = v end, 1, 0.3)
//   T.Tweens.ToVector3(getter, setter, {x = 1, y = 1, z = 1}, 0.3)     -- also ToColor, ToInt, ...
//   T.Tweens.Path(go.transform, {a, b, c}, 2, T.PathType.CatmullRom, T.PathMode.TopDown2D)
//   local seq = T.Tweens.Sequence():Append(move):AppendInterval(0.2):AppendCallback(f)
//   T.Tweens.Kill(go.transform)
//
// Setting methods return the tween for chaining (a new Lua value for the
// same tween). A tween of a destroyed object is dropped; a finished tween's
// methods do nothing.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/lua_engine.h"
#include "platform/engine/lua_rect.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/lua/bind.h"
#include "platform/tween/lua_tween.h"
#include "platform/tween/tween_manager.h"

namespace gh {
namespace {

// A single tween (not a sequence), as its factories hand it out.
class Tweener : public TweenHandle {
 public:
  // Adds no state to TweenHandle; the separate C++ type lets the binder give single tweens a Lua
  // class of their own, beside Sequence. The constructor is explicit, so each factory names the
  // conversion.
  explicit Tweener(TweenHandle h) : TweenHandle(h) {}
};

// e is not clamped, so an ease that overshoots carries the value past b: from 10 to 20 with e =
// 1.1 gives 21. The text overload below is the only one that limits e.
float Lerp(float a, float b, float e) {
  return a + (b - a) * e;
}
double Lerp(double a, double b, float e) {
  return a + (b - a) * e;
}
int Lerp(int a, int b, float e) {
  // b is widened before the subtraction, so endpoints far apart do not overflow int. lround goes
  // to the nearest whole number, halves away from zero: 0 to 5 at e = 0.5 is 2.5, which becomes 3.
  return static_cast<int>(std::lround(static_cast<double>(a) + (double(b) - a) * e));
}
Vec2 Lerp(const Vec2& a, const Vec2& b, float e) {
  return a + (b - a) * e;
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float e) {
  return a + (b - a) * e;
}
Vec4 Lerp(const Vec4& a, const Vec4& b, float e) {
  return a + (b - a) * e;
}
Color Lerp(const Color& a, const Color& b, float e) {
  // Alpha is blended like the other channels, and an overshooting ease can take a channel outside
  // the range of its endpoints.
  return {Lerp(a.r, b.r, e), Lerp(a.g, b.g, e), Lerp(a.b, b.b, e), Lerp(a.a, b.a, e)};
}
Quat Lerp(const Quat& a, const Quat& b, float e) {
  // slerp turns along the shorter arc at an even rate, which a component-wise blend like those
  // above would not do.
  return glm::slerp(a, b, e);
}
Rect Lerp(const Rect& a, const Rect& b, float e) {
  return {Lerp(a.x, b.x, e), Lerp(a.y, b.y, e), Lerp(a.width, b.width, e),
          Lerp(a.height, b.height, e)};
}
// Text is typed out: the target's first bytes in proportion.
std::string Lerp(const std::string&, const std::string& b, float e) {
  // An overshooting ease gives e above 1; returning the whole text here keeps the proportion below
  // from exceeding the size.
  if (e >= 1) return b;
  // max removes a negative e, which an ease such as InBack yields, before the conversion to the
  // unsigned size_t. For the text hello at e = 0.5, floor(2.5) is 2, so the setter gets he.
  const double n = std::floor(std::max(0.0f, e) * static_cast<double>(b.size()));
  return b.substr(0, static_cast<size_t>(n));
}

// A getter/setter tween of T: the start value is read when the tween starts
// (after its delay), then the setter gets the eased value on every step.
template <class T>
auto ValueTween(World* w) {
  // The manager tweens a plain float from 0 to 1, and the Lerp chosen by T turns the eased
  // fraction into a value, so one To serves all the types bound below. A new fundamental or std
  // type needs its Lerp overload above this template, because argument-dependent lookup does not
  // search gh for it.
  return [w](Callback<T()> getter, Callback<void(T)> setter, T to, float duration) {
    // Shared by both lambdas: the getter fills it and the setter reads it, so the getter has to
    // run first. A plain value captured by copy would leave each lambda with its own.
    auto from = std::make_shared<T>();
    return Tweener(NeedWorld(w).tweens().To(
        [getter, from] {
          *from = getter();
          return 0.0f;
        },
        [setter, from, to](float e) { setter(Lerp(*from, to, e)); }, 1.0f, duration));
  };
}

// Setting methods shared by tweeners and sequences; they answer the tween.
template <class H, class B>
void TweenMembers(B& builder) {
  // H is the type handed back to Lua. Registering these for each class, rather than once on the
  // base, keeps a chain's type: after SetEase a sequence is still a SequenceHandle and can go on
  // to Append.
  builder
      .Function("SetEase",
                [](H& t, Ease ease) {
                  t.SetEase(ease);
                  return H(t);
                })
      .Function("SetDelay",
                [](H& t, float seconds) {
                  t.SetDelay(seconds);
                  return H(t);
                })
      .Function("SetLoops",
                [](H& t, int loops, std::optional<LoopType> type) {
                  t.SetLoops(loops, type.value_or(LoopType::Restart));
                  return H(t);
                })
      .Function("SetUpdate",
                [](H& t, bool ignoreTimeScale) {
                  t.SetUpdate(ignoreTimeScale);
                  return H(t);
                })
      .Function("OnComplete",
                [](H& t, Callback<void()> f) {
                  t.OnComplete(std::move(f));
                  return H(t);
                })
      .Function("OnUpdate", [](H& t, Callback<void()> f) {
        t.OnUpdate(std::move(f));
        return H(t);
      });
}

// One getter kind "Getter_<name>" () -> T and one setter kind "Setter_<name>" (T).
template <class T>
void GetterSetter(const lua::ModuleBuilder& m, const std::string& name) {
  // The template keyword is needed because the first call's result type depends on T; without it
  // the compiler would read the following < as less-than.
  m.CallbackKind<T()>("Getter_" + name).template CallbackKind<void(T)>("Setter_" + name);
}

}  // namespace

void RegisterTweenLua(lua::Binder& b) {
  // The lambdas below capture this pointer and pass it to NeedWorld when they are called, so
  // registering does not itself ask for the tween manager.
  World* w = LuaWorld(b.L());
  auto tweens = [w]() -> TweenManager& { return NeedWorld(w).tweens(); };
  lua::ModuleBuilder m = b.Module("Tweening");

  m.Enum<LoopType>("LoopType", {{"Restart", LoopType::Restart}, {"Yoyo", LoopType::Yoyo}});
  m.Enum<PathMode>("PathMode", {{"Ignore", PathMode::Ignore},
                                {"Full3D", PathMode::Full3D},
                                {"TopDown2D", PathMode::TopDown2D},
                                {"Sidescroller2D", PathMode::Sidescroller2D}});
  // These names are written out apart from the table in ease.cpp, so a new ease has to be added in
  // both places before scripts can pick it from this enumeration.
  m.Enum<Ease>("Ease", {{"Linear", Ease::Linear},
                        {"InSine", Ease::InSine},
                        {"OutSine", Ease::OutSine},
                        {"InOutSine", Ease::InOutSine},
                        {"InQuad", Ease::InQuad},
                        {"OutQuad", Ease::OutQuad},
                        {"InOutQuad", Ease::InOutQuad},
                        {"InCubic", Ease::InCubic},
                        {"OutCubic", Ease::OutCubic},
                        {"InOutCubic", Ease::InOutCubic},
                        {"InQuart", Ease::InQuart},
                        {"OutQuart", Ease::OutQuart},
                        {"InOutQuart", Ease::InOutQuart},
                        {"InQuint", Ease::InQuint},
                        {"OutQuint", Ease::OutQuint},
                        {"InOutQuint", Ease::InOutQuint},
                        {"InExpo", Ease::InExpo},
                        {"OutExpo", Ease::OutExpo},
                        {"InOutExpo", Ease::InOutExpo},
                        {"InCirc", Ease::InCirc},
                        {"OutCirc", Ease::OutCirc},
                        {"InOutCirc", Ease::InOutCirc},
                        {"InElastic", Ease::InElastic},
                        {"OutElastic", Ease::OutElastic},
                        {"InOutElastic", Ease::InOutElastic},
                        {"InBack", Ease::InBack},
                        {"OutBack", Ease::OutBack},
                        {"InOutBack", Ease::InOutBack},
                        {"InBounce", Ease::InBounce},
                        {"OutBounce", Ease::OutBounce},
                        {"InOutBounce", Ease::InOutBounce}});
  m.Enum<PathType>("PathType",
                   {{"Linear", PathType::Linear}, {"CatmullRom", PathType::CatmullRom}});
  m.Enum<RotateMode>("RotateMode", {{"Fast", RotateMode::Fast},
                                    {"FastBeyond360", RotateMode::FastBeyond360},
                                    {"WorldAxisAdd", RotateMode::WorldAxisAdd},
                                    {"LocalAxisAdd", RotateMode::LocalAxisAdd}});

  // Kill, IsActive and Duration are registered on the base alone: unlike the setting methods, they
  // do not have to hand back the derived type.
  auto tween = m.Class<TweenHandle>("Tween")
                   .Function("Kill",
                             [](TweenHandle& t, std::optional<bool> complete) {
                               return t.Kill(complete.value_or(false));
                             })
                   .Function("IsActive", &TweenHandle::IsActive)
                   .Function("Duration", &TweenHandle::Duration);
  TweenMembers<TweenHandle>(tween);
  auto tweener = m.Class<Tweener, TweenHandle>("Tweener");
  TweenMembers<Tweener>(tweener);
  // The tween argument is a TweenHandle, so a tweener or another sequence can be added. Each
  // method wraps its result as SequenceHandle again, which lets the building calls chain.
  auto sequence =
      m.Class<SequenceHandle, TweenHandle>("Sequence")
          .Function("Append",
                    [](SequenceHandle& s, TweenHandle& t) { return SequenceHandle(s.Append(t)); })
          .Function("Join",
                    [](SequenceHandle& s, TweenHandle& t) { return SequenceHandle(s.Join(t)); })
          .Function("Insert", [](SequenceHandle& s, float at,
                                 TweenHandle& t) { return SequenceHandle(s.Insert(at, t)); })
          .Function("AppendInterval",
                    [](SequenceHandle& s, float seconds) {
                      return SequenceHandle(s.AppendInterval(seconds));
                    })
          .Function("AppendCallback",
                    [](SequenceHandle& s, Callback<void()> f) {
                      return SequenceHandle(s.AppendCallback(std::move(f)));
                    })
          .Function("InsertCallback", [](SequenceHandle& s, float at, Callback<void()> f) {
            return SequenceHandle(s.InsertCallback(at, std::move(f)));
          });
  TweenMembers<SequenceHandle>(sequence);

  // Wrapping the manager's handle in Tweener gives Lua the class with the chaining setters.
  // Omitted optional arguments are filled in with value_or, so the script defaults are set here:
  // RotateMode.Fast, PathType.Linear, PathMode.Ignore and, for Kill, no completion.
  m.StaticClass("Tweens")
      .Function("Move",
                [tweens](Transform& t, const Vec3& to, float duration) {
                  return Tweener(tweens().Move(t, to, duration));
                })
      .Function("LocalMove",
                [tweens](Transform& t, const Vec3& to, float duration) {
                  return Tweener(tweens().LocalMove(t, to, duration));
                })
      .Function(
          "Rotate",
          [tweens](Transform& t, const Vec3& to, float duration, std::optional<RotateMode> mode) {
            return Tweener(tweens().Rotate(t, to, duration, mode.value_or(RotateMode::Fast)));
          })
      .Function("LocalRotate",
                [tweens](Transform& t, const Vec3& to, float duration) {
                  return Tweener(tweens().LocalRotate(t, to, duration));
                })
      .Function("Scale",
                [tweens](Transform& t, const Vec3& to, float duration) {
                  return Tweener(tweens().Scale(t, to, duration));
                })
      .Function("Path",
                [tweens](Transform& t, std::vector<Vec3> waypoints, float duration,
                         std::optional<PathType> type, std::optional<PathMode> mode) {
                  // waypoints was taken by value, so this call owns the list and can move it on
                  // without another copy.
                  return Tweener(tweens().Path(t, std::move(waypoints), duration,
                                               type.value_or(PathType::Linear),
                                               mode.value_or(PathMode::Ignore)));
                })
      .Function("To", ValueTween<float>(w))
      .Function("ToDouble", ValueTween<double>(w))
      .Function("ToInt", ValueTween<int>(w))
      .Function("ToVector2", ValueTween<Vec2>(w))
      .Function("ToVector3", ValueTween<Vec3>(w))
      .Function("ToVector4", ValueTween<Vec4>(w))
      .Function("ToColor", ValueTween<Color>(w))
      .Function("ToQuaternion", ValueTween<Quat>(w))
      .Function("ToRect", ValueTween<Rect>(w))
      .Function("ToString", ValueTween<std::string>(w))
      .Function("DelayedCall",
                [tweens](float seconds, Callback<void()> f) {
                  // The waiting call is a tween too, so a script can keep the result and Kill it
                  // before f runs.
                  return Tweener(tweens().DelayedCall(seconds, std::move(f)));
                })
      .Function("Sequence", [tweens] { return tweens().Sequence(); })
      // Tweens of a transform (or of a game object's transform).
      .Function(
          "Kill",
          [tweens](Transform& t, std::optional<bool> complete) {
            // The transform's address selects the tweens. Those made by To and its variants are
            // given no transform here, so a script keeps their handle if it wants to Kill them
            // singly.
            return tweens().Kill(&t, complete.value_or(false));
          },
          [tweens](GameObject& go, std::optional<bool> complete) {
            // Uses the address of the object's transform, so Kill(go) and Kill(go.transform) reach
            // the same tweens.
            return tweens().Kill(&go.transform(), complete.value_or(false));
          })
      .Function(
          "IsTweening", [tweens](Transform& t) { return tweens().IsTweening(&t); },
          [tweens](GameObject& go) { return tweens().IsTweening(&go.transform()); })
      .Function(
          "KillAll",
          [tweens](std::optional<bool> complete) { tweens().KillAll(complete.value_or(false)); })
      .StaticProperty("Count", [tweens] { return static_cast<int>(tweens().Count()); });

  m.CallbackKind<void()>("TweenCallback").CallbackKind<void(int)>("TweenCallback_int");
  // Each call adds two kinds, here Getter_Color and Setter_Color. The suffix is the script's name
  // for the type, not the C++ one: Vec2 is Vector2 and std::int64_t is long, so changing a suffix
  // renames two script names.
  GetterSetter<Color>(m, "Color");
  GetterSetter<double>(m, "double");
  GetterSetter<Vec2>(m, "Vector2");
  GetterSetter<Vec3>(m, "Vector3");
  GetterSetter<float>(m, "float");
  GetterSetter<int>(m, "int");
  // uint, long, ulong and RectOffset have accessor kinds but no To variant above. GetterSetter
  // does not call Lerp, so they need no overload of it.
  GetterSetter<std::uint32_t>(m, "uint");
  GetterSetter<std::int64_t>(m, "long");
  GetterSetter<std::uint64_t>(m, "ulong");
  GetterSetter<std::string>(m, "string");
  GetterSetter<Vec4>(m, "Vector4");
  GetterSetter<Quat>(m, "Quaternion");
  GetterSetter<Rect>(m, "Rect");
  GetterSetter<RectOffset>(m, "RectOffset");
}

}  // namespace gh
