#pragma once
// A text field: its text (with template variables and optional UBB
// markup), format, direction, maximum width and auto-sizing.
//
// Whenever the text must reach the display object the field calls
// SetTextFieldText, a hook subclasses override (to translate the text
// first, say); the default expands the template variables, sets the maximum
// width and pushes the text as plain text, or as HTML converted from UBB.
//
// Template variables: "{name=default}" in the text is replaced by the
// variable's value, or by the default when the variable is not set.
#include <map>
#include <string>
#include <string_view>

#include "platform/ui/gobject.h"
#include "platform/ui/text_format.h"

namespace gh::ui {

class GTextField : public GObject {
 public:
  GTextField() : GObject(ObjectType::Text) {}

  std::string text() const override { return text_; }
  void SetText(std::string_view text) override;

  const TextFormat& textFormat() const { return format_; }
  void SetTextFormat(const TextFormat& format);
  // Pushes the format to the display object again.
  void ApplyFormat();

  bool ubbEnabled() const { return ubbEnabled_; }
  void SetUBBEnabled(bool enabled);
  TextDirection direction() const { return direction_; }
  void SetDirection(TextDirection direction);
  AutoSizeType autoSize() const { return autoSize_; }
  void SetAutoSize(AutoSizeType autoSize);
  float maxWidth() const { return maxWidth_; }
  void SetMaxWidth(float width);
  bool singleLine() const { return singleLine_; }
  void SetSingleLine(bool singleLine);

  bool templateVarsEnabled() const { return !vars_.empty(); }
  const std::map<std::string, std::string, std::less<>>& templateVars() const { return vars_; }
  GTextField& SetVar(std::string_view name, std::string_view value);
  // Applies the variables set since the last change of text.
  void FlushVars() { SetText(text_); }
  void ClearVars();

  // The display object that shows the text.
  virtual DisplayObject& textField() { return displayObject(); }

  void Setup(const nlohmann::json& description) override;

 protected:
  std::unique_ptr<DisplayObject> CreateDisplayObject() override {
    return std::make_unique<DisplayObject>(DisplayKind::Text);
  }
  void OnDisplayObjectCreated(DisplayObject& display) override;
  virtual void SetTextFieldText();
  // `text` with the template variables expanded.
  std::string ParseTemplate(std::string_view text) const;
  // Sets the display object's text (plain or HTML from UBB) and its size.
  void PushText(std::string_view text);
  void UpdateSize();

  std::string text_;

 private:
  TextFormat format_;
  bool ubbEnabled_ = false;
  bool singleLine_ = false;
  TextDirection direction_ = TextDirection::Undetermined;
  AutoSizeType autoSize_ = AutoSizeType::Both;
  float maxWidth_ = 0;
  std::map<std::string, std::string, std::less<>> vars_;
};

// A text field whose text is HTML.
class GRichTextField : public GTextField {
 public:
  GRichTextField() { SetType(ObjectType::RichText); }
};

}  // namespace gh::ui
