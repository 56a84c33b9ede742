#pragma once
// A loader shows what a URL names: a package image or component
// ("ui://Pkg/Item"), or a texture by resource name.
#include <memory>
#include <string>

#include "platform/ui/gobject.h"

namespace gh::ui {

class GComponent;

class GLoader : public GObject {
 public:
  GLoader();
  ~GLoader() override;

  const std::string& url() const { return url_; }
  // An unknown "ui://" item, or an invalid resource name, shows nothing (logged).
  void SetURL(std::string_view url);
  std::string icon() const override { return url_; }
  void SetIcon(std::string_view url) override { SetURL(url); }

  // What is shown: a component made from the URL, or null.
  GComponent* component() const { return component_.get(); }
  // The texture shown (resource name), empty when none.
  const std::string& image() const;
  Color color() const { return color_; }
  void SetColor(Color color);

  void Setup(const nlohmann::json& description) override;

 protected:
  std::unique_ptr<DisplayObject> CreateDisplayObject() override;
  void OnDisplayObjectCreated(DisplayObject& display) override;
  void HandleSizeChanged() override;
  void HandleDispose() override;

 private:
  void ClearContent();

  std::string url_;
  Color color_{1, 1, 1, 1};
  std::unique_ptr<DisplayObject> image_;  // the image content, a child of the display object
  std::unique_ptr<GComponent> component_;
};

}  // namespace gh::ui
