/*
 * Asks a yes-or-no question and runs the action that belongs to the answer. SetData stores the two
 * actions, the buttons pass one of them to Answer, and OnDispose treats a question still open as
 * cancelled.
 */
#include "ui/confirm_popup.h"

#include <stdexcept>
#include <utility>

#include "platform/ui/gbutton.h"
#include "ui/window_args.h"

namespace Game {

ConfirmPopup::ConfirmPopup() : PromptPopup("ui://CommonView/ConfirmModal") {}

ConfirmPopup::ConfirmPopup(const gh::WindowArgs& args) : ConfirmPopup() {
  // Called only for its exceptions; the parsed data is dropped here and SetData parses again.
  Parse(args);
}

ConfirmPopup::Data ConfirmPopup::Parse(const gh::WindowArgs& args) {
  if (args.empty()) throw std::invalid_argument("ConfirmPopup except one string at least");
  Data data;
  data.content = TextArg(args, 0, "ConfirmPopup");
  if (args.size() >= 2) data.confirm = ActionArg(args, 1, "ConfirmPopup");
  if (args.size() >= 3) data.cancel = ActionArg(args, 2, "ConfirmPopup");
  if (args.size() >= 4) data.title = TextArg(args, 3, "ConfirmPopup");
  return data;
}

void ConfirmPopup::OnUIInit() {
  InitContent();
  BindClick(FindButton("btnConfirm"), [this] { OnClickConfirm(); });
  BindClick(FindButton("btnCancel"), [this] { OnClickCancel(); });
}

void ConfirmPopup::SetData(const gh::WindowArgs& args) {
  Data data = Parse(args);
  ShowTexts(data.content, data.title);
  _onConfirm = std::move(data.confirm);
  _onCancel = std::move(data.cancel);
}

void ConfirmPopup::OnClickConfirm() {
  Answer(_onConfirm);
}

void ConfirmPopup::OnClickCancel() {
  Answer(_onCancel);
}

// The chosen action runs once; the other one is dropped.
void ConfirmPopup::Answer(std::function<void()>& chosen) {
  // chosen refers to _onConfirm or _onCancel, so the action is moved out before both are cleared.
  std::function<void()> action = std::exchange(chosen, nullptr);
  _onConfirm = nullptr;
  _onCancel = nullptr;
  // The action may destroy this popup, so Hide is called only if the reference still holds.
  gh::ObjectRef<ConfirmPopup> self(this);
  if (action) action();
  if (self) Hide();
}

void ConfirmPopup::OnDispose() {
  PromptPopup::OnDispose();
  _onConfirm = nullptr;
  // Empty after an answer, so cancel cannot run a second time.
  if (std::function<void()> cancel = std::exchange(_onCancel, nullptr)) cancel();
}

}  // namespace Game
