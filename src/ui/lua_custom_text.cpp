// Lua bindings of the host's text classes and bitmap font (module "Game").
// Objects built from packages show as these classes; `shownText` is what a
// field shows (translated, variables expanded), `text` what it was given.
//
//   local title = view:GetChild("title")     -- Game.GCustomTextField
//   print(title.text, title.shownText)        -- "确定"  "ماقۇل" with Uyghur current
//   font:SetText("12")                        -- a SimpleBMFont; nil shows nothing
#include <optional>
#include <string>

#include "platform/lua/bind.h"
#include "platform/ui/gtextfield.h"
#include "platform/ui/gtextinput.h"
#include "ui/gcustom_text_field.h"
#include "ui/gcustom_text_input.h"
#include "ui/simple_bm_font.h"

namespace Game {

void RegisterCustomTextLua(gh::lua::Binder& b) {
  auto game = b.Module("Game");
  game.Class<GCustomTextField, gh::ui::GTextField>("GCustomTextField")
      .Property("shownText", [](GCustomTextField& t) { return t.shownText(); });
  game.Class<GCustomRichTextField, gh::ui::GRichTextField>("GCustomRichTextField")
      .Property("shownText", [](GCustomRichTextField& t) { return t.shownText(); });
  game.Class<GCustomTextInput, gh::ui::GTextInput>("GCustomTextInput");
  game.Class<SimpleBMFont, gh::Behaviour>("SimpleBMFont")
      .Function("SetText", [](SimpleBMFont& font, std::optional<std::string> text) {
        font.SetText(text.value_or(""));
      });
}

}  // namespace Game
