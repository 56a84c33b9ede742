#pragma once
// Click, double click and long press for a scene object with a collider,
// from the pointer notifications of its object. Times are real time (not
// scaled game time).
//
//   ClickEvent::Get(button).onClick = ClickEvent::VoidDelegate([](gh::GameObject* go) { ... });
//
// A second click within doubleClickTime reports a double click instead of
// a click (the first was already a click); a press held for longPressTime
// without leaving the object reports a long press once, and then neither a
// click nor a double click for that press.
#include "platform/engine/component.h"
#include "platform/lua/callback.h"
#include "platform/physics2d/pointer_input2d.h"

namespace gh {
class GameObject;
}

class ClickEvent : public gh::Behaviour, public gh::IPointerHandler2D {
 public:
  using VoidDelegate = gh::Callback<void(gh::GameObject*)>;

  // The object's ClickEvent, added when it has none.
  static ClickEvent& Get(gh::GameObject& go);

  VoidDelegate onClick;
  VoidDelegate onDoubleClick;
  VoidDelegate onLongPress;
  VoidDelegate onDrag;
  VoidDelegate onMouseDown;
  VoidDelegate onMouseUp;
  float doubleClickTime = 0.3f;
  float longPressTime = 0.5f;

  void InvokeClick();
  void InvokeDoubleClick();

  void Update() override;
  void OnPointerDown() override;
  void OnPointerClick() override;
  void OnPointerUp() override;
  void OnPointerExit() override;
  void OnDrag() override;

 private:
  float Now() const;

  float _lastClickTime = -1e9f;
  float _pressTime = 0;
  bool _hasMove = false;
  bool _isPressIng = false;
  bool _callLongPress = false;
};
