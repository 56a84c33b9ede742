#pragma once
// The engine's form builder: text fields in the order they are added,
// encoded as an application/x-www-form-urlencoded body.
//
// Each byte of a name or value is kept, except: the space becomes "%20";
// bytes below 0x20 or above 0x7E and the characters @ & ; : < > = ? " ' /
// (backslash) ! # % + $ , { } | ^ [ ] ` become "%" and two lower-case hex digits.
// Fields are "name=value", joined with "&"; no field gives an empty body.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gh {

class WebForm {
 public:
  void AddField(std::string_view name, std::string_view value);

  // The body bytes.
  const std::string& data() const { return data_; }
  std::string TakeData() { return std::move(data_); }
  // The headers the body needs: one Content-Type entry.
  static const std::vector<std::pair<std::string, std::string>>& headers();

  // Appends `text` escaped as a form name or value.
  static void AppendEscaped(std::string& out, std::string_view text);
  static std::string Escape(std::string_view text);

 private:
  std::string data_;
  bool empty_ = true;
};

}  // namespace gh
