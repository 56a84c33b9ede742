/*
 * Pins the form encoding byte by byte, including lower-case hex digits and a space as %20 instead
 * of a plus sign, and then how escaped fields are joined into a body.
 */
#include "platform/web/web_form.h"

#include <gtest/gtest.h>

namespace gh {
namespace {

TEST(WebForm, EscapesEveryByteOfTheRules) {
  struct Case {
    // A std::string because one case starts with a NUL byte and needs its explicit length of 3; a
    // C string would end there.
    std::string in;
    std::string out;
  } cases[] = {
      {"a b&c", "a%20b%26c"},
      {"AZaz09-._~*()", "AZaz09-._~*()"},
      {"@&;:<>=?\"'/\\!#%+$,{}|^[]`",
       "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
      {"\xE4\xB8\xAD", "%e4%b8%ad"},
      {std::string("\x00\x1F\x7F", 3), "%00%1f%7f"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WebForm::Escape(c.in), c.out) << c.in;
}

TEST(WebForm, FieldsInOrderJoinedWithAmpersands) {
  WebForm form;
  EXPECT_EQ(form.data(), "");
  form.AddField("os", "android");
  form.AddField("a=b", "x&y");
  form.AddField("", "");
  // Names are escaped like values, so a=b becomes a%3db and cannot be taken for a separator. An
  // empty pair still adds its bare equals sign.
  EXPECT_EQ(form.data(), "os=android&a%3db=x%26y&=");
  ASSERT_EQ(WebForm::headers().size(), 1u);
  EXPECT_EQ(WebForm::headers()[0].first, "Content-Type");
  EXPECT_EQ(WebForm::headers()[0].second, "application/x-www-form-urlencoded");
}

}  // namespace
}  // namespace gh
