// Lua bindings of the engine's small types, module "Engine" (and the
// asynchronous result in "System"):
//
//   local r = Engine.Rect.New(0, 0, 100, 50)            -- {x =, y =, width =, height =}
//   if Engine.Rect.Contains(r, {x = 10, y = 10}) then ... end
//   local grown = Engine.RectOffset.Add({left = 4, right = 4, top = 2, bottom = 2}, r)
//   op:AddCompleted(function(op) print(op.isDone, op.progress) end)
//   if t == Engine.LogType.Warning then ... end
//   print(Engine.SystemInfo.deviceModel, Engine.SystemInfo.systemMemorySize)
//   if Engine.Application.systemLanguage == Engine.SystemLanguage.ChineseSimplified then ... end
//   anim:CrossFade("fire", 0.1); local s = anim:GetState("fire"); print(s.normalizedTime)
//   animator:Play("Open"); print(animator:GetCurrentAnimatorStateInfo(0):IsName("Open"))
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/device/system_info.h"
#include "platform/engine/animation.h"
#include "platform/engine/async_operation.h"
#include "platform/engine/async_result.h"
#include "platform/engine/log_type.h"
#include "platform/engine/lua_engine.h"
#include "platform/engine/lua_rect.h"
#include "platform/lua/bind.h"

namespace gh {
namespace {

// An animator has one layer: 0 (or -1, "any") names it.
void CheckLayer(std::optional<int> layer) {
  // A missing layer passes, and so do 0 and -1. Any other number throws std::out_of_range with the
  // number in its text, so 1 gives "Invalid Layer Index '1'". The animator methods below drop the
  // layer once it has been checked, which makes this the one place where a wrong layer is noticed.
  if (layer && *layer != 0 && *layer != -1)
    throw std::out_of_range("Invalid Layer Index '" + std::to_string(*layer) + "'");
}

// Adds to the module builder it is given, so the classes here land in the same Engine table as the
// caller's. Methods whose trailing arguments a script may leave out are bound through lambdas
// taking std::optional, because a pointer to a member function carries no default arguments. The
// others are bound by member pointer directly.
void BindAnimation(const lua::ModuleBuilder& engine) {
  // The strings are the keys scripts write, as in Engine.WrapMode.Loop. Renaming one breaks
  // scripts even when the C++ enumerator stays the same.
  engine.Enum<WrapMode>("WrapMode", {{"Default", WrapMode::Default},
                                     {"Once", WrapMode::Once},
                                     {"Loop", WrapMode::Loop},
                                     {"PingPong", WrapMode::PingPong},
                                     {"ClampForever", WrapMode::ClampForever}});
  engine.Enum<PlayMode>(
      "PlayMode", {{"StopSameLayer", PlayMode::StopSameLayer}, {"StopAll", PlayMode::StopAll}});
  // Bound without members of its own; it is here to be the base that AnimationState names in the
  // next class but one.
  engine.Class<TrackedReference>("TrackedReference");
  // The one class in this function with a constructor: scripts may create clips themselves, while
  // states, animations and animators have to come from the host.
  engine.Class<AnimationClip>("AnimationClip")
      .Constructor<>()
      .Property("name", &AnimationClip::name, &AnimationClip::name)
      .Property("length", &AnimationClip::length, &AnimationClip::length)
      .Property("frameRate", &AnimationClip::frameRate, &AnimationClip::frameRate)
      .Property("wrapMode", &AnimationClip::wrapMode, &AnimationClip::wrapMode);
  // name, clip and length are given a getter alone, so a script reads them but cannot assign them.
  // The setter of normalizedTime goes by another name than its getter, unlike the other writable
  // properties here.
  engine.Class<AnimationState, TrackedReference>("AnimationState")
      .Property("name", &AnimationState::name)
      .Property("clip", &AnimationState::clip)
      .Property("length", &AnimationState::length)
      .Property("time", &AnimationState::time, &AnimationState::time)
      .Property("normalizedTime", &AnimationState::normalizedTime,
                &AnimationState::SetNormalizedTime)
      .Property("speed", &AnimationState::speed, &AnimationState::speed)
      .Property("weight", &AnimationState::weight, &AnimationState::weight)
      .Property("enabled", &AnimationState::enabled, &AnimationState::enabled)
      .Property("layer", &AnimationState::layer, &AnimationState::layer)
      .Property("wrapMode", &AnimationState::wrapMode, &AnimationState::wrapMode);
  using Name = std::optional<std::string>;
  // Behaviour as the base lets scripts use what is bound for it and for its own bases, such as
  // enabled and gameObject, on an animation.
  engine.Class<Animation, Behaviour>("Animation")
      .Function("Play",
                [](Animation& a, Name clip, std::optional<PlayMode> mode) {
                  // A call with just a clip, Play("fire"), arrives as Play("fire",
                  // PlayMode::StopSameLayer).
                  return a.Play(clip.value_or(""), mode.value_or(PlayMode::StopSameLayer));
                })
      .Function("CrossFade",
                [](Animation& a, const std::string& clip, std::optional<float> fade,
                   std::optional<PlayMode> mode) {
                  // The clip is required here, unlike in Play. CrossFade("fire") fades over 0.3,
                  // and CrossFade("fire", 0.1) over 0.1. An explicit 0 is kept, since value_or
                  // fills in only an absent argument.
                  return a.CrossFade(clip, fade.value_or(0.3f),
                                     mode.value_or(PlayMode::StopSameLayer));
                })
      .Function("Blend",
                [](Animation& a, const std::string& clip, std::optional<float> weight,
                   std::optional<float> fade) {
                  // Weight comes before fade: Blend("fire", 0.5) means weight 0.5 over a fade of
                  // 0.3, not a fade of 0.5.
                  return a.Blend(clip, weight.value_or(1), fade.value_or(0.3f));
                })
      .Function("Stop", [](Animation& a, Name clip) { a.Stop(clip.value_or("")); })
      .Function("Rewind", [](Animation& a, Name clip) { a.Rewind(clip.value_or("")); })
      .Function("IsPlaying", &Animation::IsPlaying)
      .Function("GetState", &Animation::GetState)
      .Function("GetClip", &Animation::GetClip)
      .Function("AddClip", &Animation::AddClip)
      .Function("RemoveClip", &Animation::RemoveClip)
      .Function("GetClipCount", &Animation::GetClipCount)
      .Property("isPlaying", &Animation::isPlaying)
      .Property("clip", &Animation::clip, &Animation::clip)
      .Property("playAutomatically", &Animation::playAutomatically, &Animation::playAutomatically)
      .Property("wrapMode", &Animation::wrapMode, &Animation::SetWrapMode);

  using Info = std::shared_ptr<AnimatorStateInfo>;
  // Read-only to scripts: no property has a setter. Objects of this class are made by the two info
  // getters of Animator below.
  engine.Class<AnimatorStateInfo>("AnimatorStateInfo")
      .Function("IsName", &AnimatorStateInfo::IsName)
      .Property("normalizedTime", &AnimatorStateInfo::normalizedTime)
      .Property("length", &AnimatorStateInfo::length)
      .Property("speed", &AnimatorStateInfo::speed)
      .Property("loop", &AnimatorStateInfo::loop);
  // layerCount is a constant that has to agree with CheckLayer: a script looping from 0 to
  // layerCount - 1 asks for layer 0 only, which the check accepts. Change both together.
  engine.Class<Animator, Behaviour>("Animator")
      .Property("speed", &Animator::speed, &Animator::speed)
      .Property("layerCount", [](const Animator&) { return 1; })
      .Function("SetFloat", &Animator::SetFloat)
      .Function("GetFloat", &Animator::GetFloat)
      .Function("SetInteger", &Animator::SetInteger)
      .Function("GetInteger", &Animator::GetInteger)
      .Function("SetBool", &Animator::SetBool)
      .Function("GetBool", &Animator::GetBool)
      .Function("SetTrigger", &Animator::SetTrigger)
      .Function("ResetTrigger", &Animator::ResetTrigger)
      .Function("HasState",
                [](const Animator& a, int layer, const std::string& state) {
                  // The layer is the first argument and required here, whereas Play and the cross
                  // fades take the state first and an optional layer later.
                  CheckLayer(layer);
                  // The layer is not passed on; after the check it can only mean the single layer.
                  return a.HasState(state);
                })
      .Function("Play",
                [](Animator& a, const std::string& state, std::optional<int> layer,
                   std::optional<float> normalizedTime) {
                  // Checked before the animator is touched, so a bad layer throws and leaves the
                  // current state as it was.
                  CheckLayer(layer);
                  // Play("Open") starts at normalized time 0. Play("Open", 0, 0.5) passes the
                  // layer check and then starts at 0.5.
                  return a.Play(state, normalizedTime.value_or(0));
                })
      .Function("CrossFade",
                [](Animator& a, const std::string& state, float duration, std::optional<int> layer,
                   std::optional<float> normalizedTime) {
                  CheckLayer(layer);
                  // The third argument is all that separates this from CrossFadeInFixedTime, which
                  // passes true. The duration is handed over unchanged in both, so swapping the
                  // flag changes how the same number is read.
                  return a.CrossFade(state, duration, false, normalizedTime.value_or(0));
                })
      .Function("CrossFadeInFixedTime",
                [](Animator& a, const std::string& state, float seconds, std::optional<int> layer,
                   std::optional<float> normalizedTime) {
                  CheckLayer(layer);
                  // True marks the duration as seconds. The start position stays a normalized time
                  // and defaults to 0, as in CrossFade.
                  return a.CrossFade(state, seconds, true, normalizedTime.value_or(0));
                })
      .Function("GetCurrentAnimatorStateInfo",
                [](const Animator& a, int layer) -> Info {
                  CheckLayer(layer);
                  // Each call builds a new object owned by the shared pointer, so scripts should
                  // not compare two results by identity. Layers 0 and -1 give the same state.
                  return std::make_shared<AnimatorStateInfo>(a.GetCurrentAnimatorStateInfo());
                })
      .Function("GetNextAnimatorStateInfo",
                [](const Animator& a, int layer) -> Info {
                  CheckLayer(layer);
                  // The pointer is never null, even when no transition is running, so a script
                  // cannot test the result against nil to find that out; IsInTransition is there
                  // for that.
                  return std::make_shared<AnimatorStateInfo>(a.GetNextAnimatorStateInfo());
                })
      .Function("IsInTransition",
                [](const Animator& a, int layer) {
                  CheckLayer(layer);
                  return a.IsInTransition();
                })
      .Function("Rebind", &Animator::Rebind);
}

}  // namespace

// Binds everything in this file through one binder: the small types first, then the animation
// classes through BindAnimation, and last the one class that belongs to the System module.
void RegisterEngineTypesLua(lua::Binder& b) {
  lua::ModuleBuilder engine = b.Module("Engine");
  // Rectangles are tables, as vectors are: these are their operations.
  engine.StaticClass("Rect")
      .Function("New",
                [](float x, float y, float width, float height) {
                  // The result reaches Lua as a new table with x, y, width and height, written by
                  // Type<Rect> in lua_rect.h. It is a copy, so changing a field affects that table
                  // alone.
                  return Rect{x, y, width, height};
                })
      .Function("MinMaxRect", &Rect::MinMax)
      .Function("Contains", [](const Rect& r, const Vec2& p) { return r.Contains(p); })
      .Function("Overlaps", [](const Rect& r, const Rect& o) { return r.Overlaps(o); })
      .Function("Center", [](const Rect& r) { return r.center(); })
      .Function("Max", [](const Rect& r) { return Vec2(r.xMax(), r.yMax()); });
  // Offsets are tables as well, but with int fields. When one is read as an argument, a fraction
  // is dropped (4.9 becomes 4, -4.9 becomes -4), and a NaN, an infinity or a magnitude of 2^31 or
  // more reads as 0.
  engine.StaticClass("RectOffset")
      .Function("New",
                [](int left, int right, int top, int bottom) {
                  // The order is left, right, top, bottom, not clockwise; all four are ints, so
                  // the compiler would not notice two being swapped.
                  return RectOffset{left, right, top, bottom};
                })
      .Function("Add", [](const RectOffset& o, const Rect& r) { return o.Add(r); })
      .Function("Remove", [](const RectOffset& o, const Rect& r) { return o.Remove(r); });
  engine.Enum<LogType>("LogType", {{"Error", LogType::Error},
                                   {"Assert", LogType::Assert},
                                   {"Warning", LogType::Warning},
                                   {"Log", LogType::Log},
                                   {"Exception", LogType::Exception}});
  // No constructor is bound: scripts receive operations from the host. Only priority can be
  // assigned; isDone and progress are read-only.
  engine.Class<AsyncOperation>("AsyncOperation")
      .Property("isDone", &AsyncOperation::isDone)
      .Property("progress", &AsyncOperation::progress)
      .Property("priority", &AsyncOperation::priority, &AsyncOperation::priority)
      // Told once when done; at once when it already is.
      .Function("AddCompleted", [](AsyncOperation& op,
                                   AsyncOperation::Completed f) { op.AddCompleted(std::move(f)); })
      .Function("RemoveCompleted", [](AsyncOperation& op, lua_State* L) {
        // Works from the raw Lua stack, because the callback must be recognised as the function
        // given earlier rather than converted into a new C++ callable. With op:RemoveCompleted(f)
        // the operation is at index 1 and f at index 2.
        return op.RemoveCompleted(lua::CallbackIdOf(L, 2));
      });
  // A static class: its properties are read from the class table itself, without an instance.
  engine.StaticClass("SystemInfo")
      .StaticProperty("operatingSystem", &SystemInfo::operatingSystem)
      .StaticProperty("deviceModel", &SystemInfo::deviceModel)
      .StaticProperty("deviceName", &SystemInfo::deviceName)
      .StaticProperty("processorCount", &SystemInfo::processorCount)
      .StaticProperty("systemMemorySize", &SystemInfo::systemMemorySize);
  using L = SystemLanguage;
  // L is the alias from the line above, not a Lua state as in the lambda of RemoveCompleted.
  // Chinese has three names, so a script that wants any form of it must compare with Chinese,
  // ChineseSimplified and ChineseTraditional.
  engine.Enum<SystemLanguage>("SystemLanguage", {{"Afrikaans", L::Afrikaans},
                                                 {"Arabic", L::Arabic},
                                                 {"Basque", L::Basque},
                                                 {"Belarusian", L::Belarusian},
                                                 {"Bulgarian", L::Bulgarian},
                                                 {"Catalan", L::Catalan},
                                                 {"Chinese", L::Chinese},
                                                 {"Czech", L::Czech},
                                                 {"Danish", L::Danish},
                                                 {"Dutch", L::Dutch},
                                                 {"English", L::English},
                                                 {"Estonian", L::Estonian},
                                                 {"Faroese", L::Faroese},
                                                 {"Finnish", L::Finnish},
                                                 {"French", L::French},
                                                 {"German", L::German},
                                                 {"Greek", L::Greek},
                                                 {"Hebrew", L::Hebrew},
                                                 {"Hungarian", L::Hungarian},
                                                 {"Icelandic", L::Icelandic},
                                                 {"Indonesian", L::Indonesian},
                                                 {"Italian", L::Italian},
                                                 {"Japanese", L::Japanese},
                                                 {"Korean", L::Korean},
                                                 {"Latvian", L::Latvian},
                                                 {"Lithuanian", L::Lithuanian},
                                                 {"Norwegian", L::Norwegian},
                                                 {"Polish", L::Polish},
                                                 {"Portuguese", L::Portuguese},
                                                 {"Romanian", L::Romanian},
                                                 {"Russian", L::Russian},
                                                 {"SerboCroatian", L::SerboCroatian},
                                                 {"Slovak", L::Slovak},
                                                 {"Slovenian", L::Slovenian},
                                                 {"Spanish", L::Spanish},
                                                 {"Swedish", L::Swedish},
                                                 {"Thai", L::Thai},
                                                 {"Turkish", L::Turkish},
                                                 {"Ukrainian", L::Ukrainian},
                                                 {"Vietnamese", L::Vietnamese},
                                                 {"ChineseSimplified", L::ChineseSimplified},
                                                 {"ChineseTraditional", L::ChineseTraditional},
                                                 {"Unknown", L::Unknown}});
  // The names come from SystemInfo instead of a list here, so a platform is added there.
  engine.Enum<RuntimePlatform>("RuntimePlatform", SystemInfo::PlatformNames());

  BindAnimation(engine);

  // Scripts see the class as IAsyncResult although the C++ type is AsyncResult. Both properties
  // are read-only.
  b.Module("System")
      .Class<AsyncResult>("IAsyncResult")
      .Property("IsCompleted", &AsyncResult::isCompleted)
      .Property("CompletedSynchronously", &AsyncResult::completedSynchronously);
}

}  // namespace gh
