/*
 * Keeps title and icon as strings and mirrors each to a child when there is one. ConstructFromXML
 * must run after the children exist, since it finds them by name; before that the setters change
 * just the strings. The getters read the strings, so text set directly on a child goes unseen.
 */
#include "platform/ui/glabel.h"

#include "platform/ui/gtextfield.h"
#include "platform/ui/json_fields.h"

namespace gh::ui {

void GLabel::SetTitle(std::string_view title) {
  title_ = title;
  if (GObject* t = titleObject_.Get()) t->SetText(title);
}

void GLabel::SetIcon(std::string_view url) {
  icon_ = url;
  if (GObject* i = iconObject_.Get()) i->SetIcon(url);
}

// A nested label is asked in turn, so the search goes down until it meets a text field or
// something else.
GTextField* GLabel::GetTextField() const {
  GObject* t = titleObject_.Get();
  if (auto* tf = dynamic_cast<GTextField*>(t)) return tf;
  if (auto* label = dynamic_cast<GLabel*>(t)) return label->GetTextField();
  return nullptr;
}

void GLabel::ConstructFromXML(const nlohmann::json& d) {
  titleObject_ = GetChild("title");
  iconObject_ = GetChild("icon");
  // The children's own content comes first; values in the label block then replace it in both
  // places.
  if (GObject* t = titleObject_.Get()) title_ = t->text();
  if (GObject* i = iconObject_.Get()) icon_ = i->icon();
  if (const nlohmann::json* label = json_fields::Find(d, "label")) {
    if (json_fields::Has(*label, "title")) SetTitle(json_fields::String(*label, "title"));
    if (json_fields::Has(*label, "icon")) SetIcon(json_fields::String(*label, "icon"));
  }
}

void GLabel::Setup(const nlohmann::json& d) {
  GComponent::Setup(d);
  using namespace json_fields;
  static constexpr std::string_view kKeys[] = {"title", "icon"};
  const nlohmann::json* found[2];
  Scan(d, kKeys, found);
  if (const nlohmann::json* t = found[0]) {
    if (!t->is_string()) WrongType("title", "a string");
    SetTitle(t->get_ref<const std::string&>());
  }
  if (const nlohmann::json* i = found[1]) {
    if (!i->is_string()) WrongType("icon", "a string");
    SetIcon(i->get_ref<const std::string&>());
  }
}

}  // namespace gh::ui
