/*
 * Converts square-bracket markup to HTML in one pass from left to right, and encodes text for XML.
 * Parse copies the text between tags as it stands and encodes attribute values only, so plain text
 * has to go through XMLEncode before it. Each tag is converted by itself, without a stack of open
 * tags.
 */
#include "platform/ui/ubb_parser.h"

#include <cctype>

namespace gh::ui {

std::string XMLEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// The attribute was XML-encoded with the text (or is encoded here when the
// caller skipped that); a quote cannot end the HTML attribute either way.
std::string Attribute(std::string_view value) {
  std::string out;
  // An ampersand passes unchanged: in text that went through XMLEncode it starts an entity, and
  // encoding it again would show the entity as text.
  for (char c : value) {
    if (c == '"')
      out += "&quot;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// Accepts # and six or eight hex digits. The cast is needed because isxdigit is undefined for
// negative char values.
bool ValidColor(std::string_view v) {
  if (v.size() != 7 && v.size() != 9) return false;
  if (v[0] != '#') return false;
  for (char c : v.substr(1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// One to four digits: "20" passes, "-5" and "12px" do not.
bool ValidSize(std::string_view v) {
  if (v.empty() || v.size() > 4) return false;
  for (char c : v)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string UBBParser::Parse(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('[', i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    size_t close = text.find(']', open);
    // An opening bracket that is never closed is plain text, and so is all that follows it.
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      break;
    }
    std::string_view tag = text.substr(open + 1, close - open - 1);
    bool end = !tag.empty() && tag[0] == '/';
    std::string_view body = end ? tag.substr(1) : tag;
    // "color=#ff0000" splits into the name "color" and the value "#ff0000"; without an = the whole
    // body is the name.
    std::string_view name = body.substr(0, body.find('='));
    std::string_view value =
        name.size() < body.size() ? body.substr(name.size() + 1) : std::string_view{};
    // Stays empty for an unknown name or a refused value, so "[color=red]" is copied as written.
    std::string html;
    if (name == "b" || name == "i" || name == "u") {
      html = std::string(end ? "</" : "<") + std::string(name) + ">";
    } else if (name == "br" && !end) {
      html = "<br/>";
    } else if (name == "color") {
      if (end)
        html = "</font>";
      else if (ValidColor(value))
        html = "<font color=\"" + std::string(value) + "\">";
    } else if (name == "size") {
      if (end)
        html = "</font>";
      else if (ValidSize(value))
        html = "<font size=\"" + std::string(value) + "\">";
    } else if (name == "font") {
      if (end)
        html = "</font>";
      else if (!value.empty())
        html = "<font face=\"" + Attribute(value) + "\">";
    } else if (name == "url") {
      if (end)
        html = "</a>";
      else
        html = "<a href=\"" + Attribute(value) + "\">";
    } else if (name == "img" && !end) {
      // The resource name is taken whole up to the closing tag, so tags inside it are not
      // converted. Without a closing tag, "[img]" stays as text.
      size_t stop = text.find("[/img]", close);
      if (stop != std::string_view::npos) {
        out += "<img src=\"" + Attribute(text.substr(close + 1, stop - close - 1)) + "\"/>";
        i = stop + 6;
        continue;
      }
    }
    if (html.empty()) {
      out.append(text.substr(open, close - open + 1));  // not a tag we know
    } else {
      out += html;
    }
    i = close + 1;
  }
  return out;
}

}  // namespace gh::ui
