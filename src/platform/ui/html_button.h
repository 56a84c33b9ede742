#pragma once
// The button of an HTML text (an <input type="button"> element): a component
// made from UIConfig::htmlButtonResource with the element's value as its
// title. Clicks on it are told with the event name kHtmlButtonClick.
//
// The toolkit lays out no HTML elements of its own (rich text shows its
// characters only), so scripts create these buttons and place them.
#include <memory>
#include <string_view>

namespace gh::ui {

class GObject;
class Toolkit;

inline constexpr std::string_view kHtmlButtonClick = "OnHtmlButtonClick";

// Throws std::runtime_error when no resource is set or it is no component.
std::unique_ptr<GObject> CreateHtmlButton(Toolkit& toolkit, std::string_view value);

}  // namespace gh::ui
