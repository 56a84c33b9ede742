#pragma once
// What the host's UI classes reach of the running framework: the language
// module's translation and the UI module's branch-change notification.
// Without a running framework texts are shown as written and nothing is
// notified (a toolkit on its own, in tests).
#include <functional>
#include <string>
#include <string_view>

namespace gh {
class UIModule;
namespace ui {
class GObject;
}
}  // namespace gh

namespace Game {

// The translation of a Simplified Chinese text into the current language.
std::string TranslateUIText(std::string_view text);

// `object` hears of every switch of the packages' branch while it is on stage.
void SubscribeBranchChange(gh::ui::GObject& object, std::function<void()> handler);
void UnsubscribeBranchChange(gh::ui::GObject& object);

}  // namespace Game
