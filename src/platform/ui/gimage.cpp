/*
 * Holds the content of images and solid shapes. The fields keep the values and the setters copy
 * them to the display object if there is one, so content can be set before it exists. Setup feeds
 * the same setters from a description.
 */
#include "platform/ui/gimage.h"

#include "platform/ui/json_fields.h"

namespace gh::ui {

void GImage::SetImage(std::string resourceName) {
  image_ = std::move(resourceName);
  if (hasDisplayObject()) displayObject().image = image_;
}

void GImage::SetColor(Color color) {
  color_ = color;
  if (hasDisplayObject()) displayObject().color = color;
}

// Catches up on whatever was set before the display object existed.
void GImage::OnDisplayObjectCreated(DisplayObject& display) {
  display.image = image_;
  display.color = color_;
}

void GImage::Setup(const nlohmann::json& d) {
  GObject::Setup(d);
  using namespace json_fields;
  // Absent keys leave the current values alone.
  if (Has(d, "image")) SetImage(String(d, "image"));
  if (Has(d, "color")) {
    auto c = ParseColor(String(d, "color"));
    // Thrown before SetColor, so a malformed colour leaves the previous one in place.
    if (!c) throw PackageError("field 'color' must be #rrggbb or #aarrggbb");
    SetColor(*c);
  }
}

void GGraph::SetColor(Color color) {
  color_ = color;
  if (hasDisplayObject()) displayObject().color = color;
}

void GGraph::Setup(const nlohmann::json& d) {
  GObject::Setup(d);
  using namespace json_fields;
  if (const nlohmann::json* v = Find(d, "color")) {
    // The type is checked first because get_ref throws the JSON library's own error on a mismatch.
    if (!v->is_string()) WrongType("color", "a string");
    auto c = ParseColor(v->get_ref<const std::string&>());
    if (!c) throw PackageError("field 'color' must be #rrggbb or #aarrggbb");
    SetColor(*c);
  }
}

}  // namespace gh::ui
