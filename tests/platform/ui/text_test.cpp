/*
 * Checks how source text becomes what a display object shows: UBB tags to HTML, template
 * variables, direction, automatic size and the input field hook. The markup cases call the parser
 * directly; the others add a field to the fixture's root, call setters and read the display
 * object's text record. The world is not ticked in between, so a setter has to take effect at
 * once.
 */
#include <gtest/gtest.h>

#include "platform/ui/gtextfield.h"
#include "platform/ui/gtextinput.h"
#include "platform/ui/ubb_parser.h"
#include "ui_fixture.h"

namespace gh::ui {
namespace {

using testing::UITest;

TEST(UBB, MarkupBecomesHtmlAndCannotInjectAny) {
  struct Case {
    const char* ubb;
    const char* html;
  };
  // A colour value with a quote in it leaves its opening tag as plain text, and unknown or
  // unterminated tags stay as typed. A quote in a url is written as an entity, so it cannot end
  // the href attribute.
  const Case cases[] = {
      {"[b]bold[/b] [i]it[/i] [u]u[/u]", "<b>bold</b> <i>it</i> <u>u</u>"},
      {"[color=#ff0000]red[/color]", "<font color=\"#ff0000\">red</font>"},
      {"[size=20]big[/size][br]", "<font size=\"20\">big</font><br/>"},
      {"[url=http://x/?a=1]go[/url]", "<a href=\"http://x/?a=1\">go</a>"},
      {"[img]ui://P/icon[/img]", "<img src=\"ui://P/icon\"/>"},
      {"[color=red\" onclick=\"x]t[/color]", "[color=red\" onclick=\"x]t</font>"},
      {"[unknown]x[/unknown] [b", "[unknown]x[/unknown] [b"},
      {"[url=a\"b]l[/url]", "<a href=\"a&quot;b\">l</a>"},
  };
  for (const Case& c : cases) EXPECT_EQ(UBBParser::Parse(c.ubb), c.html) << c.ubb;
  // Encoding has to come before parsing. It leaves square brackets alone, so the tag still works,
  // whereas the reverse order would escape the generated b element too.
  EXPECT_EQ(UBBParser::Parse(XMLEncode("<b>&[b]x[/b]")), "&lt;b&gt;&amp;<b>x</b>");
}

using TextFields = UITest;

TEST_F(TextFields, TemplateVariablesUBBAndMaxWidthReachTheDisplay) {
  GTextField& tf = root().Add<GTextField>();
  tf.SetVar("name", "Ana").SetVar("n", "3");
  // name and n are set, so their defaults nobody and 0 are dropped; the escaped brace keeps {n}
  // literal; missing has no value and falls back to its default, the question mark.
  tf.SetText("{name=nobody} has {n=0} \\{n} cards, {missing=?}");
  EXPECT_EQ(tf.displayObject().text.text, "Ana has 3 {n} cards, ?");
  // No SetText follows, so the field must have kept the raw template and render it again by
  // itself.
  tf.ClearVars();
  EXPECT_EQ(tf.displayObject().text.text, "{name=nobody} has {n=0} \\{n} cards, {missing=?}")
      << "without variables the text is not parsed";
  tf.SetUBBEnabled(true);
  // The field's own angle brackets are escaped before the tags become HTML; otherwise hi would be
  // shown as an element instead of text.
  tf.SetText("[b]<hi>[/b]");
  EXPECT_TRUE(tf.displayObject().text.html);
  EXPECT_EQ(tf.displayObject().text.text, "<b>&lt;hi&gt;</b>");
  tf.SetMaxWidth(30);
  EXPECT_EQ(tf.displayObject().text.maxWidth, 30);
  EXPECT_LE(tf.width(), 30);
}

TEST_F(TextFields, UndeterminedDirectionTakesTheBaseDirection) {
  GTextField& tf = root().Add<GTextField>();
  toolkit->config().baseTextDirection = TextDirection::RightToLeft;
  tf.SetText("abc");
  EXPECT_EQ(tf.displayObject().text.direction, TextDirection::RightToLeft);
  // An explicit direction wins over the configured base, which applies only while the field has
  // none of its own.
  tf.SetDirection(TextDirection::LeftToRight);
  EXPECT_EQ(tf.displayObject().text.direction, TextDirection::LeftToRight);
}

TEST_F(TextFields, AutoSizeFollowsTheMeasuredText) {
  GTextField& tf = root().Add<GTextField>();
  TextFormat f;
  f.size = 20;
  f.lineSpacing = 4;
  tf.SetTextFormat(f);
  tf.SetText("abcde");  // 5 × 0.6 em
  EXPECT_FLOAT_EQ(tf.width(), 60);
  EXPECT_FLOAT_EQ(tf.height(), 20);
  // Two lines of 20 plus one gap of 4 make 44; spacing counts between lines only, as the single
  // line above measured 20.
  tf.SetText("ab\ncd");
  EXPECT_FLOAT_EQ(tf.height(), 44);
  // Stops the field from following its text, so the width stays at the 24 that two characters
  // gave: 2 × 0.6 × 20.
  tf.SetAutoSize(AutoSizeType::None);
  tf.SetText("a much longer text");
  EXPECT_FLOAT_EQ(tf.width(), 24);
}

TEST_F(TextFields, InputDisplayObjectIsASubclassHook) {
  // Marks the prompt on its way to the display, so the T(...) seen below proves that SetPromptText
  // goes through this override.
  struct MyInputField : InputTextField {
    std::string DecodePromptText(std::string_view p) override {
      return "T(" + std::string(p) + ")";
    }
  };
  struct MyInput : GTextInput {
    std::unique_ptr<DisplayObject> CreateDisplayObject() override {
      return std::make_unique<MyInputField>();
    }
  };
  MyInput& input = root().Add<MyInput>();
  input.SetPromptText("name");
  ASSERT_NE(dynamic_cast<MyInputField*>(&input.displayObject()), nullptr);
  EXPECT_EQ(input.inputTextField()->text.prompt, "T(name)");
  // The override returns a field without setting an owner, so whoever calls CreateDisplayObject
  // has to set it.
  EXPECT_EQ(input.displayObject().owner(), &input);
  int changes = 0;
  input.onChanged().Add([&] { ++changes; });
  input.SetMaxLength(3);
  // The text is cut to the 3 characters allowed, abcdef to abc, and the cut does not raise a
  // second change event.
  input.inputTextField()->ReplaceText("abcdef");
  EXPECT_EQ(input.text(), "abc");
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace gh::ui
