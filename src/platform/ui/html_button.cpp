/*
 * Builds the button from the configured resource URL and passes ownership to the caller; an unset
 * URL or a result that is no component throws.
 */
#include "platform/ui/html_button.h"

#include <stdexcept>
#include <string>

#include "platform/ui/gcomponent.h"
#include "platform/ui/glabel.h"
#include "platform/ui/package_registry.h"
#include "platform/ui/toolkit.h"

namespace gh::ui {

std::unique_ptr<GObject> CreateHtmlButton(Toolkit& toolkit, std::string_view value) {
  const std::string& url = toolkit.config().htmlButtonResource;
  if (url.empty()) throw std::runtime_error("HtmlButton.resource is not set");
  std::unique_ptr<GObject> button = toolkit.packages().CreateObjectFromURL(url);
  if (!button || !dynamic_cast<GComponent*>(button.get()))
    throw std::runtime_error("HtmlButton.resource \"" + url + "\" is not a component");
  // A component that is no GLabel is still returned, but value is dropped.
  if (auto* label = dynamic_cast<GLabel*>(button.get())) label->SetTitle(value);
  return button;
}

}  // namespace gh::ui
