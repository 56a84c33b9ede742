/*
 * Fills a confirm popup from an argument list that Check validates first, both at construction and
 * at each SetData. The stored action then waits for a click on the button and is dropped at
 * disposal.
 */
#include "ui/tips_popup.h"

#include <stdexcept>

#include "platform/ui/gbutton.h"
#include "ui/window_args.h"

namespace Game {

TipsPopup::TipsPopup() : PromptPopup("ui://CommonView/TipsModal") {}

TipsPopup::TipsPopup(const gh::WindowArgs& args) : TipsPopup() {
  Check(args);
}

void TipsPopup::Check(const gh::WindowArgs& args) {
  if (args.empty()) throw std::invalid_argument("TipsPopup except one string at least");
  // The results are thrown away: these reads only raise the error for an argument of the wrong
  // type.
  TextArg(args, 0, "TipsPopup");
  if (args.size() >= 2) ActionArg(args, 1, "TipsPopup");
  if (args.size() >= 3) TextArg(args, 2, "TipsPopup");
}

void TipsPopup::OnUIInit() {
  InitContent();
  BindClick(FindButton("btnConfirm"), [this] { OnClickConfirm(); });
}

void TipsPopup::SetData(const gh::WindowArgs& args) {
  Check(args);
  ShowTexts(TextArg(args, 0, "TipsPopup"),
            args.size() >= 3 ? TextArg(args, 2, "TipsPopup") : std::nullopt);
  _onConfirm = args.size() >= 2 ? ActionArg(args, 1, "TipsPopup") : nullptr;
}

void TipsPopup::OnClickConfirm() {
  // The action may dispose this popup, so a copy of it runs and self tells whether there is still
  // an object to hide.
  gh::ObjectRef<TipsPopup> self(this);
  if (std::function<void()> action = _onConfirm) action();
  if (self) Hide();
}

void TipsPopup::OnDispose() {
  PromptPopup::OnDispose();
  _onConfirm = nullptr;
}

}  // namespace Game
