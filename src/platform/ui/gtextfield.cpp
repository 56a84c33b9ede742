#include "platform/ui/gtextfield.h"

#include <nlohmann/json.hpp>

#include "platform/ui/json_fields.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ubb_parser.h"

namespace gh::ui {

void GTextField::SetText(std::string_view text) {
  text_ = text;
  SetTextFieldText();
  UpdateSize();
}

void GTextField::SetTextFieldText() {
  std::string s = templateVarsEnabled() ? ParseTemplate(text_) : text_;
  textField().text.maxWidth = maxWidth_;
  PushText(s);
}

void GTextField::PushText(std::string_view s) {
  DisplayObject& tf = textField();
  if (ubbEnabled_) {
    tf.text.html = true;
    tf.text.text = UBBParser::Parse(XMLEncode(s));
  } else {
    tf.text.html = type() == ObjectType::RichText;
    tf.text.text = s;
  }
  Toolkit* toolkit = Toolkit::Instance();
  tf.text.direction = direction_ != TextDirection::Undetermined || !toolkit
                          ? direction_
                          : toolkit->config().baseTextDirection;
}

void GTextField::UpdateSize() {
  if (autoSize_ == AutoSizeType::None) return;
  Toolkit* toolkit = Toolkit::Instance();
  if (!toolkit) return;
  Vec2 size = toolkit->measurer().Measure(textField().text);
  if (autoSize_ == AutoSizeType::Both) {
    float w = maxWidth_ > 0 ? std::min(size.x, maxWidth_) : size.x;
    SetSize(w, size.y);
  } else {
    SetSize(width(), size.y);
  }
}

void GTextField::SetTextFormat(const TextFormat& format) {
  format_ = format;
  ApplyFormat();
}

void GTextField::ApplyFormat() {
  TextFormat f = format_;
  if (f.font.empty())
    if (Toolkit* toolkit = Toolkit::Instance()) f.font = toolkit->config().defaultFont;
  textField().text.format = f;
  UpdateSize();
}

void GTextField::SetUBBEnabled(bool enabled) {
  if (ubbEnabled_ == enabled) return;
  ubbEnabled_ = enabled;
  SetText(text_);
}

void GTextField::SetDirection(TextDirection direction) {
  direction_ = direction;
  SetText(text_);
}

void GTextField::SetAutoSize(AutoSizeType autoSize) {
  autoSize_ = autoSize;
  UpdateSize();
}

void GTextField::SetMaxWidth(float width) {
  maxWidth_ = width;
  SetText(text_);
}

void GTextField::SetSingleLine(bool singleLine) {
  singleLine_ = singleLine;
  textField().text.singleLine = singleLine;
  UpdateSize();
}

GTextField& GTextField::SetVar(std::string_view name, std::string_view value) {
  auto it = vars_.find(name);
  if (it == vars_.end())
    vars_.emplace(std::string(name), std::string(value));
  else
    it->second = value;
  return *this;
}

void GTextField::ClearVars() {
  vars_.clear();
  SetText(text_);
}

std::string GTextField::ParseTemplate(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    if (open > 0 && text[open - 1] == '\\') {  // "\{" is a literal brace
      out.append(text.substr(i, open - 1 - i));
      out += '{';
      i = open + 1;
      continue;
    }
    size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    std::string_view inner = text.substr(open + 1, close - open - 1);
    size_t eq = inner.find('=');
    std::string_view name = inner.substr(0, eq);
    auto it = vars_.find(name);
    if (it != vars_.end())
      out += it->second;
    else if (eq != std::string_view::npos)
      out.append(inner.substr(eq + 1));
    i = close + 1;
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

void GTextField::OnDisplayObjectCreated(DisplayObject& display) {
  TextFormat f = format_;
  if (f.font.empty())
    if (Toolkit* toolkit = Toolkit::Instance()) f.font = toolkit->config().defaultFont;
  display.text.format = f;
  display.text.singleLine = singleLine_;
  display.text.maxWidth = maxWidth_;
}

void GTextField::Setup(const nlohmann::json& d) {
  GObject::Setup(d);
  using namespace json_fields;
  bool sized = Has(d, "width") || Has(d, "height");
  if (Has(d, "autoSize")) {
    auto a = ParseAutoSize(String(d, "autoSize"));
    if (!a) throw PackageError("field 'autoSize' must be none, both or height");
    autoSize_ = *a;
  } else if (sized) {
    autoSize_ = AutoSizeType::None;
  }
  TextFormat f = format_;
  if (Has(d, "font")) f.font = String(d, "font");
  f.size = Integer(d, "fontSize", f.size);
  if (Has(d, "color")) {
    auto c = ParseColor(String(d, "color"));
    if (!c) throw PackageError("field 'color' must be #rrggbb or #aarrggbb");
    f.color = *c;
  }
  if (Has(d, "align")) {
    auto a = ParseAlign(String(d, "align"));
    if (!a) throw PackageError("field 'align' must be left, center or right");
    f.align = *a;
  }
  if (Has(d, "verticalAlign")) {
    auto a = ParseVertAlign(String(d, "verticalAlign"));
    if (!a) throw PackageError("field 'verticalAlign' must be top, middle or bottom");
    f.verticalAlign = *a;
  }
  f.bold = Boolean(d, "bold", f.bold);
  f.italic = Boolean(d, "italic", f.italic);
  f.underline = Boolean(d, "underline", f.underline);
  f.lineSpacing = Integer(d, "lineSpacing", f.lineSpacing);
  f.letterSpacing = Integer(d, "letterSpacing", f.letterSpacing);
  format_ = f;
  ubbEnabled_ = Boolean(d, "ubb", ubbEnabled_);
  singleLine_ = Boolean(d, "singleLine", singleLine_);
  maxWidth_ = Number(d, "maxWidth", maxWidth_);
  if (const nlohmann::json* vars = Find(d, "vars")) {
    if (!vars->is_object()) WrongType("vars", "an object of strings");
    for (const auto& [k, v] : vars->items()) {
      if (!v.is_string()) WrongType("vars", "an object of strings");
      SetVar(k, v.get<std::string>());
    }
  }
  DisplayObject& tf = textField();
  tf.text.format = format_;
  tf.text.singleLine = singleLine_;
  if (Has(d, "text")) {
    SetText(String(d, "text"));
  } else {
    SetText(text_);
  }
  ApplyFormat();
}

}  // namespace gh::ui
