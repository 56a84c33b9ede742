#pragma once
// The tips popup (window "tips"): layout "ui://CommonView/TipsModal" with
// the children "content" (text), "title" (image loader) and "btnConfirm"
// (button). Arguments of a show: [content], [content, confirm] or [content,
// confirm, title] (more are ignored); an empty list raises "TipsPopup except
// one string at least". A press runs the confirm action and hides the popup;
// disposal runs nothing.
#include <functional>

#include "ui/prompt_popup.h"

namespace Game {

class TipsPopup : public PromptPopup {
 public:
  TipsPopup();
  explicit TipsPopup(const gh::WindowArgs& args);

  void OnClickConfirm() override;

 protected:
  void OnUIInit() override;
  void SetData(const gh::WindowArgs& args) override;
  void OnDispose() override;

 private:
  static void Check(const gh::WindowArgs& args);

  std::function<void()> _onConfirm;
};

}  // namespace Game
