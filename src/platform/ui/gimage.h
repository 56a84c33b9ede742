/*
 * Two leaf objects, one textured and one a plain fill, built the same way: each picks a display
 * kind in CreateDisplayObject and keeps its look in its own fields, so the look can be set before
 * the base makes the display object on first use.
 */
#pragma once
// An image: a texture named by resource, tinted by a colour.
#include <string>

#include "platform/ui/gobject.h"

namespace gh::ui {

class GImage : public GObject {
 public:
  GImage() : GObject(ObjectType::Image) {}

  const std::string& image() const { return image_; }
  void SetImage(std::string resourceName);
  Color color() const { return color_; }
  void SetColor(Color color);

  void Setup(const nlohmann::json& description) override;

 protected:
  std::unique_ptr<DisplayObject> CreateDisplayObject() override {
    return std::make_unique<DisplayObject>(DisplayKind::Image);
  }
  void OnDisplayObjectCreated(DisplayObject& display) override;

 private:
  std::string image_;
  Color color_{1, 1, 1, 1};
};

// A solid rectangle.
class GGraph : public GObject {
 public:
  GGraph() : GObject(ObjectType::Graph) {}

  Color color() const { return color_; }
  void SetColor(Color color);

  void Setup(const nlohmann::json& description) override;

 protected:
  std::unique_ptr<DisplayObject> CreateDisplayObject() override {
    return std::make_unique<DisplayObject>(DisplayKind::Quad);
  }
  // SyncDisplay copies geometry and visibility but not colour, so a colour set earlier reaches the
  // display here.
  void OnDisplayObjectCreated(DisplayObject& display) override { display.color = color_; }

 private:
  Color color_{1, 1, 1, 1};
};

}  // namespace gh::ui
