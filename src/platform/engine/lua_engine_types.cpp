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
#include <optional>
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

void RegisterEngineTypesLua(lua::Binder& b) {
  lua::ModuleBuilder engine = b.Module("Engine");
  // Rectangles are tables, as vectors are: these are their operations.
  engine.StaticClass("Rect")
      .Function("New",
                [](float x, float y, float width, float height) {
                  return Rect{x, y, width, height};
                })
      .Function("MinMaxRect", &Rect::MinMax)
      .Function("Contains", [](const Rect& r, const Vec2& p) { return r.Contains(p); })
      .Function("Overlaps", [](const Rect& r, const Rect& o) { return r.Overlaps(o); })
      .Function("Center", [](const Rect& r) { return r.center(); })
      .Function("Max", [](const Rect& r) { return Vec2(r.xMax(), r.yMax()); });
  engine.StaticClass("RectOffset")
      .Function("New",
                [](int left, int right, int top, int bottom) {
                  return RectOffset{left, right, top, bottom};
                })
      .Function("Add", [](const RectOffset& o, const Rect& r) { return o.Add(r); })
      .Function("Remove", [](const RectOffset& o, const Rect& r) { return o.Remove(r); });
  engine.Enum<LogType>("LogType", {{"Error", LogType::Error},
                                   {"Assert", LogType::Assert},
                                   {"Warning", LogType::Warning},
                                   {"Log", LogType::Log},
                                   {"Exception", LogType::Exception}});
  engine.Class<AsyncOperation>("AsyncOperation")
      .Property("isDone", &AsyncOperation::isDone)
      .Property("progress", &AsyncOperation::progress)
      .Property("priority", &AsyncOperation::priority, &AsyncOperation::priority)
      // Told once when done; at once when it already is.
      .Function("AddCompleted", [](AsyncOperation& op,
                                   AsyncOperation::Completed f) { op.AddCompleted(std::move(f)); })
      .Function("RemoveCompleted", [](AsyncOperation& op, lua_State* L) {
        return op.RemoveCompleted(lua::CallbackIdOf(L, 2));
      });
  engine.StaticClass("SystemInfo")
      .StaticProperty("operatingSystem", &SystemInfo::operatingSystem)
      .StaticProperty("deviceModel", &SystemInfo::deviceModel)
      .StaticProperty("deviceName", &SystemInfo::deviceName)
      .StaticProperty("processorCount", &SystemInfo::processorCount)
      .StaticProperty("systemMemorySize", &SystemInfo::systemMemorySize);
  using L = SystemLanguage;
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
  engine.Enum<RuntimePlatform>("RuntimePlatform", SystemInfo::PlatformNames());

  engine.Class<Animation, Behaviour>("Animation")
      .Function("Play", [](Animation& a,
                           std::optional<std::string> clip) { return a.Play(clip.value_or("")); })
      .Function("Stop",
                [](Animation& a, std::optional<std::string> clip) { a.Stop(clip.value_or("")); })
      .Function("IsPlaying", &Animation::IsPlaying)
      .Property("isPlaying", &Animation::isPlaying)
      .Property("clip", &Animation::clip, &Animation::clip)
      .Property("playAutomatically", &Animation::playAutomatically, &Animation::playAutomatically);
  engine.Class<Animator, Behaviour>("Animator")
      .Property("speed", &Animator::speed, &Animator::speed)
      .Function("SetFloat", &Animator::SetFloat)
      .Function("GetFloat", &Animator::GetFloat)
      .Function("SetInteger", &Animator::SetInteger)
      .Function("GetInteger", &Animator::GetInteger)
      .Function("SetBool", &Animator::SetBool)
      .Function("GetBool", &Animator::GetBool)
      .Function("SetTrigger", &Animator::SetTrigger)
      .Function("ResetTrigger", &Animator::ResetTrigger)
      .Function("Play", &Animator::Play);

  b.Module("System")
      .Class<AsyncResult>("IAsyncResult")
      .Property("IsCompleted", &AsyncResult::isCompleted)
      .Property("CompletedSynchronously", &AsyncResult::completedSynchronously);
}

}  // namespace gh
