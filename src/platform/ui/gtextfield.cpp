/*
 * Carries text from text_ to the display object and sizes the field to fit. SetText is the common
 * path: SetTextFieldText expands the variables, PushText chooses plain text or HTML, and
 * UpdateSize then measures what was pushed. Setters that affect the pushed text run SetText again
 * with the stored text, so text_ keeps the source with its placeholders and markup. Setup reads
 * all its fields first and pushes once at the end.
 */
#include "platform/ui/gtextfield.h"

#include <nlohmann/json.hpp>

#include "platform/ui/json_fields.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/ubb_parser.h"

namespace gh::ui {

void GTextField::SetText(std::string_view text) {
  text_ = text;
  // The push comes first because UpdateSize measures the display object's text, not text_.
  SetTextFieldText();
  UpdateSize();
}

void GTextField::SetTextFieldText() {
  // With no variables set the text goes out as it stands, so "{name=default}" then shows its
  // braces.
  std::string s = templateVarsEnabled() ? ParseTemplate(text_) : text_;
  textField().text.maxWidth = maxWidth_;
  PushText(s);
}

void GTextField::PushText(std::string_view s) {
  DisplayObject& tf = textField();
  if (ubbEnabled_) {
    tf.text.html = true;
    // Encoding comes before parsing, so a "<" in the source shows as a character and only the UBB
    // tags become HTML.
    tf.text.text = UBBParser::Parse(XMLEncode(s));
  } else {
    tf.text.html = type() == ObjectType::RichText;
    tf.text.text = s;
  }
  Toolkit* toolkit = Toolkit::Instance();
  // A direction set on the field wins; the configured base direction applies only while it is
  // undetermined.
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
    // A maximum width of 0 or less means no limit. With a limit of 200, a measured width of 260
    // gives 200 and one of 150 stays 150.
    float w = maxWidth_ > 0 ? std::min(size.x, maxWidth_) : size.x;
    SetSize(w, size.y);
  } else {
    // Height-only sizing keeps the width and follows just the measured height.
    SetSize(width(), size.y);
  }
}

void GTextField::SetTextFormat(const TextFormat& format) {
  format_ = format;
  ApplyFormat();
}

void GTextField::ApplyFormat() {
  TextFormat f = format_;
  // The default font goes into the copy only, so format_ keeps its empty font and the default is
  // looked up again at the next push.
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
  // SetTextFieldText is what hands the maximum width to the display object, so the text is pushed
  // again.
  SetText(text_);
}

void GTextField::SetSingleLine(bool singleLine) {
  singleLine_ = singleLine;
  textField().text.singleLine = singleLine;
  UpdateSize();
}

// Stores the variable without redrawing, so several can be chained and then shown together by
// FlushVars.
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

// Copies the text, replacing each placeholder. For "Hi {n=Bob}!" the braces are at 3 and 9, the
// name is "n" and the default "Bob"; with n unset the result is "Hi Bob!", and scanning resumes at
// 10. An unset name without a default yields nothing. Inserted values are not scanned again.
std::string GTextField::ParseTemplate(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    if (open > 0 && text[open - 1] == '\\') {  // "\{" is a literal brace
      // Drops the backslash: in "a\{b" the brace is at 2, so "a" and "{" are written and scanning
      // goes on at 3.
      out.append(text.substr(i, open - 1 - i));
      out += '{';
      i = open + 1;
      continue;
    }
    size_t close = text.find('}', open);
    // A brace that is never closed ends the scan, and the rest is copied unchanged below.
    if (close == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    std::string_view inner = text.substr(open + 1, close - open - 1);
    size_t eq = inner.find('=');
    // Without "=" eq is npos, and substr then takes the whole of inner as the name.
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
  if (!d.is_object()) return;
  // Format fields collect in a copy, so a field that throws leaves format_ as it was. The other
  // settings are written as they are met.
  TextFormat f = format_;
  bool sized = false, hasAutoSize = false;
  // Points into the description and is applied after the loop, so the order of "text", "ubb" and
  // "vars" does not matter.
  const std::string* text = nullptr;
  auto color = [](const std::string& key, const nlohmann::json& v) {
    if (!v.is_string()) WrongType(key, "a string");
    auto c = ParseColor(v.get_ref<const std::string&>());
    if (!c) throw PackageError("field '" + key + "' must be #rrggbb or #aarrggbb");
    return *c;
  };
  // One pass over the entries, as GObject::Setup.
  for (auto it = d.begin(); it != d.end(); ++it) {
    const std::string& key = it.key();
    const std::string_view k = key;  // compares sizes first
    const nlohmann::json& v = it.value();
    // Null counts as absent, so a null "width" does not turn auto-sizing off.
    if (v.is_null()) continue;
    auto number = [&]() {
      if (!v.is_number()) WrongType(key, "a number");
      double n = v.get<double>();
      // The negated test also rejects NaN, and the bounds keep the casts to int below in range.
      // Those casts cut toward zero: 18.9 becomes 18.
      if (!(n > -1e9 && n < 1e9)) WrongType(key, "a number between -1e9 and 1e9");
      return static_cast<float>(n);
    };
    auto boolean = [&]() {
      if (!v.is_boolean()) WrongType(key, "true or false");
      return v.get<bool>();
    };
    auto string = [&]() -> const std::string& {
      if (!v.is_string()) WrongType(key, "a string");
      return v.get_ref<const std::string&>();
    };
    if (k == "text") {
      text = &string();
    } else if (k == "width" || k == "height") {
      sized = true;
    } else if (k == "fontSize") {
      f.size = static_cast<int>(number());
    } else if (k == "color") {
      f.color = color(key, v);
    } else if (k == "font") {
      f.font = string();
    } else if (k == "align") {
      auto a = ParseAlign(string());
      if (!a) throw PackageError("field 'align' must be left, center or right");
      f.align = *a;
    } else if (k == "verticalAlign") {
      auto a = ParseVertAlign(string());
      if (!a) throw PackageError("field 'verticalAlign' must be top, middle or bottom");
      f.verticalAlign = *a;
    } else if (k == "autoSize") {
      auto a = ParseAutoSize(string());
      if (!a) throw PackageError("field 'autoSize' must be none, both or height");
      autoSize_ = *a;
      hasAutoSize = true;
    } else if (k == "bold") {
      f.bold = boolean();
    } else if (k == "italic") {
      f.italic = boolean();
    } else if (k == "underline") {
      f.underline = boolean();
    } else if (k == "lineSpacing") {
      f.lineSpacing = static_cast<int>(number());
    } else if (k == "letterSpacing") {
      f.letterSpacing = static_cast<int>(number());
    } else if (k == "ubb") {
      ubbEnabled_ = boolean();
    } else if (k == "singleLine") {
      singleLine_ = boolean();
    } else if (k == "maxWidth") {
      maxWidth_ = number();
    } else if (k == "vars") {
      if (!v.is_object()) WrongType("vars", "an object of strings");
      for (const auto& [k, value] : v.items()) {
        if (!value.is_string()) WrongType("vars", "an object of strings");
        SetVar(k, value.get<std::string>());
      }
    }
  }
  // A text given a size keeps it unless it asks to be auto-sized.
  if (sized && !hasAutoSize) autoSize_ = AutoSizeType::None;
  format_ = f;
  // format_ is already stored, so the default font reaches only the display object's copy.
  if (format_.font.empty())
    if (Toolkit* toolkit = Toolkit::Instance()) f.font = toolkit->config().defaultFont;
  DisplayObject& tf = textField();
  tf.text.format = f;
  tf.text.singleLine = singleLine_;
  if (text) text_ = *text;
  // Runs even without a "text" field, since markup, variables or maximum width may have changed
  // how the current text looks.
  SetTextFieldText();
  UpdateSize();
}

}  // namespace gh::ui
