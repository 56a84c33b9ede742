/*
 * Implements the button's selected state, its click reaction and its loading from descriptions.
 * Clicks and descriptions both change the state through SetSelected, which raises Changed only on
 * a real change and ignores buttons in Common mode.
 */
#include "platform/ui/gbutton.h"

#include "platform/ui/json_fields.h"
#include "platform/ui/toolkit.h"

namespace gh::ui {

GButton::GButton() {
  SetType(ObjectType::Button);
  SetOpaque(true);
}

void GButton::SetSelected(bool selected) {
  if (mode_ == ButtonMode::Common || selected == selected_) return;
  selected_ = selected;
  DispatchEvent(EventType::Changed);
}

void GButton::SetMode(ButtonMode mode) {
  mode_ = mode;
  // Cleared directly, because SetSelected would refuse in Common mode; no Changed event is raised.
  if (mode == ButtonMode::Common) selected_ = false;
}

void GButton::HandleClick(const EventContextPtr& context) {
  (void)context;
  if (Toolkit* toolkit = Toolkit::Instance(); toolkit && toolkit->soundPlayer) {
    // The button's own sound wins over the configured one; if both are empty, nothing plays.
    const std::string& url = sound.empty() ? toolkit->config().buttonSound : sound;
    if (!url.empty()) toolkit->soundPlayer(url, toolkit->config().buttonSoundVolumeScale);
  }
  if (!changeStateOnClick) return;
  if (mode_ == ButtonMode::Check)
    SetSelected(!selected_);
  else if (mode_ == ButtonMode::Radio)
    SetSelected(true);
}

void GButton::FireClick() {
  auto context = std::make_shared<EventContext>();
  context->type = EventType::Click;
  context->initiator = this;
  // Listeners get the button's centre as the touch position: local (50, 20) for a 100 by 40
  // button.
  Vec2 center = LocalToGlobal({width() / 2, height() / 2});
  context->inputEvent.x = center.x, context->inputEvent.y = center.y;
  BubbleEvent(context);
}

void GButton::ConstructFromXML(const nlohmann::json& d) {
  GLabel::ConstructFromXML(d);
  if (const nlohmann::json* b = json_fields::Find(d, "button")) {
    using namespace json_fields;
    if (Has(*b, "mode")) {
      auto m = ParseButtonMode(String(*b, "mode"));
      if (!m) throw PackageError("field 'mode' must be Common, Check or Radio");
      // The mode has to be set before `selected` is read below, since a button still in Common
      // mode would drop the selection.
      SetMode(*m);
    }
    if (Has(*b, "title")) SetTitle(String(*b, "title"));
    if (Has(*b, "icon")) SetIcon(String(*b, "icon"));
    if (Has(*b, "sound")) sound = String(*b, "sound");
    if (Has(*b, "selected")) SetSelected(Boolean(*b, "selected", false));
  }
}

void GButton::Setup(const nlohmann::json& d) {
  GLabel::Setup(d);
  if (json_fields::Find(d, "selected")) SetSelected(json_fields::Boolean(d, "selected", false));
}

}  // namespace gh::ui
