#pragma once
// What the confirm and tips popups share: a modal window of the package
// CommonView (with Common) opened in the next frame, which a click beside
// its content does not close; a "content" text and a "title" image loader
// (missing children are warnings, their parts left out); and, for runs
// nobody can answer, a logged confirm press of its own after
// autoConfirmSeconds (> 0) on screen, counted on the world's unscaled clock.
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/routine.h"
#include "platform/framework/ui_window.h"
#include "platform/log/logger.h"

namespace gh::ui {
class GButton;
class GLoader;
class GTextField;
}  // namespace gh::ui

namespace Game {

class PromptPopup : public gh::UIModalWindow {
 public:
  float autoConfirmSeconds = 0;

  virtual void OnClickConfirm() = 0;

 protected:
  explicit PromptPopup(std::string layoutUrl);

  // Shrinks the content into its frame if it is larger, and finds "title"
  // and "content" (call from OnUIInit).
  void InitContent();
  // The button child of that name, or null with a warning.
  gh::ui::GButton* FindButton(std::string_view name);
  // The content text (none clears it); the title image unless it is none or empty.
  void ShowTexts(const std::optional<std::string>& content,
                 const std::optional<std::string>& title);

  void OnShown() override;
  void OnHidden() override;
  void OnDispose() override;

  gh::Logger logger_{"UI"};

 private:
  static gh::Routine AutoConfirm(gh::ObjectRef<PromptPopup> self, int show, float seconds);

  gh::ObjectRef<gh::ui::GLoader> _title;
  gh::ObjectRef<gh::ui::GTextField> _content;
  int shows_ = 0;
};

}  // namespace Game
