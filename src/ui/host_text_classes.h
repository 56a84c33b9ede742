#pragma once
// Makes every text object built from packages one of the host's: plain text
// GCustomTextField, rich text GCustomRichTextField, input GCustomTextInput.
namespace gh::ui {
class ObjectFactory;
}

namespace Game {

void UseHostTextClasses(gh::ui::ObjectFactory& factory);

}  // namespace Game
