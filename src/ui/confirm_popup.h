#pragma once
// The confirm popup (window "confirm"): layout "ui://CommonView/ConfirmModal"
// with the children "content" (text), "title" (image loader), "btnConfirm"
// and "btnCancel" (buttons).
//
// Arguments of a show: [content], [content, confirm], [content, confirm,
// cancel] or [content, confirm, cancel, title] (more are ignored); content
// and title are texts, confirm and cancel actions; any may be none. An empty
// list raises "ConfirmPopup except one string at least".
//
// Each show answers once: a press of either button runs its action (the
// other one is dropped) and hides the popup; a popup disposed while its
// question is unanswered runs the cancel action then.
#include <functional>
#include <optional>
#include <string>

#include "ui/prompt_popup.h"

namespace Game {

class ConfirmPopup : public PromptPopup {
 public:
  ConfirmPopup();
  // The first show's arguments are checked at once, so wrong ones raise
  // into the code that asked for the show.
  explicit ConfirmPopup(const gh::WindowArgs& args);

  void OnClickConfirm() override;
  void OnClickCancel();
  bool answered() const { return !_onConfirm && !_onCancel; }

 protected:
  void OnUIInit() override;
  void SetData(const gh::WindowArgs& args) override;
  void OnDispose() override;

 private:
  struct Data {
    std::optional<std::string> content, title;
    std::function<void()> confirm, cancel;
  };
  static Data Parse(const gh::WindowArgs& args);
  void Answer(std::function<void()>& chosen);

  std::function<void()> _onConfirm;
  std::function<void()> _onCancel;
};

}  // namespace Game
