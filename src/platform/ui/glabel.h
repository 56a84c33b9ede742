#pragma once
// A label: a component with a title (its child "title", a text field or a
// label or button) and an icon (its child "icon", a loader or label).
#include <string>

#include "platform/ui/gcomponent.h"

namespace gh::ui {

class GTextField;

class GLabel : public GComponent {
 public:
  GLabel() { SetType(ObjectType::Label); }

  std::string title() const { return title_; }
  void SetTitle(std::string_view title);
  std::string text() const override { return title_; }
  void SetText(std::string_view text) override { SetTitle(text); }
  std::string icon() const override { return icon_; }
  void SetIcon(std::string_view url) override;

  // The title's text field (through a nested label or button), or null.
  GTextField* GetTextField() const;
  GObject* titleObject() const { return titleObject_.Get(); }
  GObject* iconObject() const { return iconObject_.Get(); }

  void ConstructFromXML(const nlohmann::json& description) override;
  void Setup(const nlohmann::json& description) override;

 protected:
  std::string title_;
  std::string icon_;
  ObjectRef<GObject> titleObject_;
  ObjectRef<GObject> iconObject_;
};

}  // namespace gh::ui
