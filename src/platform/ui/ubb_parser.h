#pragma once
// UBB markup to HTML, and the XML encoding applied before it:
//   [b]..[/b] [i]..[/i] [u]..[/u] [color=#ff0000]..[/color] [size=20]..[/size]
//   [font=Name]..[/font] [url=link]..[/url] [img]resource[/img] [br]
// Unknown tags are kept as written; attribute values are XML-encoded, so
// markup cannot inject HTML of its own.
#include <string>
#include <string_view>

namespace gh::ui {

class UBBParser {
 public:
  static std::string Parse(std::string_view text);
};

// &, <, >, " and ' as entities.
std::string XMLEncode(std::string_view text);

}  // namespace gh::ui
