/*
 * InitContent finds the children that ShowTexts later fills, so it has to run first. Each showing
 * gets a number and, if autoConfirmSeconds is positive, starts a routine that waits and then
 * presses confirm. Hiding or disposing the popup stops its routines, and the routine itself checks
 * that its showing is still the current one.
 */
#include "ui/prompt_popup.h"

#include "platform/engine/world.h"
#include "platform/framework/ui_module.h"
#include "platform/log/log_text.h"
#include "platform/ui/gbutton.h"
#include "platform/ui/gloader.h"
#include "platform/ui/gtextfield.h"
#include "ui/fit_to_area.h"

namespace Game {

PromptPopup::PromptPopup(std::string layoutUrl)
    : UIModalWindow(
          {std::move(layoutUrl), {"CommonView", "Common"}, gh::WindowOpen::Async, false}) {}

void PromptPopup::InitContent() {
  gh::ui::GComponent* content = contentPane();
  if (gh::ui::GComponent* frame = content ? content->parent() : nullptr)
    FitToArea(*content, frame->width(), frame->height(), FitMode::ShrinkOnly);
  _title = content ? content->GetChild<gh::ui::GLoader>("title") : nullptr;
  _content = content ? content->GetChild<gh::ui::GTextField>("content") : nullptr;
  // A missing child stays a null reference, which ShowTexts and AutoConfirm test before use.
  if (!_title) logger_.Warning("{0}: {1} has no image loader \"title\"", name(), spec().layoutUrl);
  if (!_content) logger_.Warning("{0}: {1} has no text \"content\"", name(), spec().layoutUrl);
}

gh::ui::GButton* PromptPopup::FindButton(std::string_view child) {
  gh::ui::GComponent* content = contentPane();
  auto* button = content ? content->GetChild<gh::ui::GButton>(child) : nullptr;
  if (!button) logger_.Warning("{0}: {1} has no button \"{2}\"", name(), spec().layoutUrl, child);
  return button;
}

void PromptPopup::ShowTexts(const std::optional<std::string>& content,
                            const std::optional<std::string>& title) {
  if (title && !title->empty())
    if (gh::ui::GLoader* loader = _title.Get()) loader->SetURL(*title);
  if (gh::ui::GTextField* text = _content.Get()) text->SetText(content.value_or(""));
}

void PromptPopup::OnShown() {
  ++shows_;
  // The popup is passed as the routine's owner, which is what StopAll(this) goes by when it is
  // hidden or disposed.
  if (autoConfirmSeconds > 0 && module())
    module()->world().routines().Start(AutoConfirm(this, shows_, autoConfirmSeconds), this);
}

void PromptPopup::OnHidden() {
  if (module()) module()->world().routines().StopAll(this);
}

void PromptPopup::OnDispose() {
  if (module()) module()->world().routines().StopAll(this);
}

gh::Routine PromptPopup::AutoConfirm(gh::ObjectRef<PromptPopup> self, int show, float seconds) {
  co_await gh::RealSeconds{seconds};
  // The popup may have been destroyed during the wait, so it is reached through the reference, not
  // a plain pointer.
  PromptPopup* popup = self.Get();
  // If showing 1 was closed and showing 2 opened meanwhile, the routine of showing 1 finds shows_
  // at 2 and ends without confirming.
  if (!popup || !popup->isShowing() || popup->shows_ != show) co_return;
  gh::ui::GTextField* content = popup->_content.Get();
  popup->logger_.Info("{0}: no answer after {1:g} s, confirm pressed: {2}", popup->name(), seconds,
                      content ? gh::CutForLog(content->text(), 200) : std::string());
  popup->OnClickConfirm();
}

}  // namespace Game
