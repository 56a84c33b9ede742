/*
 * Turns pointer notifications into callbacks. A press records its time and arms the long-press
 * check that Update polls; leaving the object while pressed disarms it, and the up and click
 * handlers reset the press state. Callbacks are optional, so each is tested before it is called.
 */
#include "effects/click_event.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

ClickEvent& ClickEvent::Get(gh::GameObject& go) {
  if (auto* existing = go.GetComponent<ClickEvent>()) return *existing;
  return go.AddComponent<ClickEvent>();
}

float ClickEvent::Now() const {
  return static_cast<float>(world().time().unscaledTime);
}

void ClickEvent::InvokeClick() {
  if (onClick) onClick(&gameObject());
}

void ClickEvent::InvokeDoubleClick() {
  if (onDoubleClick) onDoubleClick(&gameObject());
}

void ClickEvent::Update() {
  // Without an onLongPress callback _callLongPress stays false, so a long hold still ends as an
  // ordinary release.
  if (_isPressIng && !_hasMove && !_callLongPress && onLongPress &&
      Now() - _pressTime >= longPressTime) {
    _callLongPress = true;
    onLongPress(&gameObject());
  }
}

void ClickEvent::OnPointerDown() {
  _isPressIng = true;
  _pressTime = Now();
  if (onMouseDown) onMouseDown(&gameObject());
}

void ClickEvent::OnPointerExit() {
  if (_isPressIng) _hasMove = true;
}

void ClickEvent::OnDrag() {
  if (onDrag) onDrag(&gameObject());
}

void ClickEvent::OnPointerUp() {
  _hasMove = false;
  _isPressIng = false;
  if (_callLongPress) {
    _callLongPress = false;
    return;
  }
  if (onMouseUp) onMouseUp(&gameObject());
}

void ClickEvent::OnPointerClick() {
  _hasMove = false;
  _isPressIng = false;
  if (_callLongPress) {
    _callLongPress = false;  // the long press replaces the click
    return;
  }
  float t = Now();
  // The time is stored on both paths, so with 0.3 s clicks at 1.0, 1.2 and 1.4 give one click and
  // then two double clicks.
  if (t - _lastClickTime <= doubleClickTime && onDoubleClick) {
    _lastClickTime = t;
    onDoubleClick(&gameObject());
    return;
  }
  _lastClickTime = t;
  if (onClick) onClick(&gameObject());
}
