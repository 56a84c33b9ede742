#pragma once
// Events of the toolkit's objects: the context a listener receives, and the
// listener list of one event type of one object.
//
//   button.onClick().Add([](const EventContextPtr& context) { ... });
//   button.onClick().Add([] { ... });          // listeners may ignore the context
//
// A context is shared (scripts may keep it); its touch position is in
// toolkit coordinates (origin top-left, y down).
#include <any>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/engine/object.h"
#include "platform/lua/callback.h"
#include "platform/math/math.h"

namespace gh::ui {

class GObject;

enum class EventType : std::uint8_t {
  Click,
  TouchBegin,
  TouchMove,
  TouchEnd,
  AddedToStage,
  RemovedFromStage,
  SizeChanged,
  PositionChanged,
  ClickItem,
  Changed,
  Count,
};

std::string_view ToString(EventType type);

struct InputEvent {
  float x = 0;
  float y = 0;
  int touchId = 0;

  Vec2 position() const { return {x, y}; }
};

class EventContext {
 public:
  EventType type = EventType::Click;
  // The object whose listeners are being called.
  ObjectRef<GObject> sender;
  // The object the event started at (the one under the touch, for touches).
  ObjectRef<GObject> initiator;
  InputEvent inputEvent;
  std::any data;

  // Stops a bubbling event after the current object.
  void StopPropagation() { propagationStopped_ = true; }
  bool isPropagationStopped() const { return propagationStopped_; }
  // Tells the toolkit to skip its own reaction (a button's selection toggle, say).
  void PreventDefault() { defaultPrevented_ = true; }
  bool isDefaultPrevented() const { return defaultPrevented_; }

 private:
  bool propagationStopped_ = false;
  bool defaultPrevented_ = false;
};

using EventContextPtr = std::shared_ptr<EventContext>;
using EventCallback0 = Callback<void()>;
using EventCallback1 = Callback<void(EventContextPtr)>;

class EventListener {
 public:
  void Add(EventCallback1 callback) { event_.Add(std::move(callback)); }
  // A listener without the context keeps its identity, so Remove finds it.
  void Add(EventCallback0 callback);
  template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const EventContextPtr&> &&
                                              !std::is_same_v<std::decay_t<F>, EventCallback1>>>
  void Add(F f) {
    event_.Add(EventCallback1(std::move(f)));
  }
  template <class F,
            class = std::enable_if_t<std::is_invocable_v<F&> &&
                                     !std::is_same_v<std::decay_t<F>, EventCallback0>>,
            int = 0>
  void Add(F f) {
    Add(EventCallback0(std::move(f)));
  }
  bool Remove(const CallbackId& id) { return event_.Remove(id); }
  // Replaces every listener by this one.
  void Set(EventCallback1 callback) { event_.Set(std::move(callback)); }
  void Set(EventCallback0 callback) {
    event_.Clear();
    Add(std::move(callback));
  }
  void Clear() { event_.Clear(); }
  bool isEmpty() const { return event_.Empty(); }
  size_t Count() const { return event_.Count(); }

  void Call(const EventContextPtr& context) const { event_.Invoke(context); }

  // The lifetime of the object whose listener this is (scripts holding the
  // listener see it as destroyed with its object).
  std::shared_ptr<Lifetime> ownerLifetime;

 private:
  Event<void(EventContextPtr)> event_;
};

}  // namespace gh::ui
