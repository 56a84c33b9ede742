#pragma once
// The host's text fields (installed as the toolkit's plain and rich text
// classes): a field keeps the text it was given, written in Simplified
// Chinese, and shows its translation into the current language.
//
// The translation happens whenever the text reaches the display object,
// before the template variables are expanded (so the dictionary holds the
// template with its "{name=default}" placeholders). While on stage a field
// follows the UI module's branch switches, which come with every change of
// language, and shows its text translated anew; so does each new arrival on
// stage.
#include <string>

#include "platform/ui/gtextfield.h"
#include "ui/ui_translation.h"

namespace Game {

template <class Base>
class TranslatedTextField : public Base {
 public:
  // Re-applies the format, then the text (translated again).
  void CheckReset() {
    if (this->hasDisplayObject()) this->ApplyFormat();
    this->SetText(this->text());
  }
  // The text as shown: translated, variables expanded (HTML for rich text).
  const std::string& shownText() { return this->textField().text.text; }

 protected:
  void SetTextFieldText() override {
    std::string s = this->text_;
    if (!s.empty()) s = TranslateUIText(s);
    if (this->templateVarsEnabled()) s = this->ParseTemplate(s);
    this->textField().text.maxWidth = this->maxWidth();
    this->PushText(s);
  }
  void HandleAddedToStage() override {
    Base::HandleAddedToStage();
    CheckReset();
    SubscribeBranchChange(*this, [this] { CheckReset(); });
  }
  void HandleRemovedFromStage() override {
    Base::HandleRemovedFromStage();
    UnsubscribeBranchChange(*this);
  }
};

class GCustomTextField : public TranslatedTextField<gh::ui::GTextField> {};
class GCustomRichTextField : public TranslatedTextField<gh::ui::GRichTextField> {};

}  // namespace Game
