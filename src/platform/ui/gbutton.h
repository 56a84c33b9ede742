#pragma once
// A button: a label that can be clicked, with a selected state in the
// check and radio modes. A click first updates the state (check: toggles,
// radio: selects), then calls the click listeners, so they see the new
// state.
#include <string>

#include "platform/ui/glabel.h"

namespace gh::ui {

class GButton : public GLabel {
 public:
  GButton();

  bool selected() const { return selected_; }
  void SetSelected(bool selected);
  ButtonMode mode() const { return mode_; }
  void SetMode(ButtonMode mode);
  // Whether a click changes the selected state (check and radio modes).
  bool changeStateOnClick = true;
  // "ui://" sound played on click; empty: the toolkit's button sound.
  std::string sound;

  // Clicks the button as a touch would (state change, then listeners, then bubbling).
  void FireClick();

  // Raised when the selected state changes.
  EventListener& onChanged() { return Listener(EventType::Changed); }

  void ConstructFromXML(const nlohmann::json& description) override;
  void Setup(const nlohmann::json& description) override;

  // Called by the toolkit as a click reaches the button, before its listeners.
  void HandleClick(const EventContextPtr& context);

 private:
  bool selected_ = false;
  ButtonMode mode_ = ButtonMode::Common;
};

}  // namespace gh::ui
