// The host's text classes under language changes: what a field keeps and
// what it shows, refreshes on stage and on arrival, templates, rich text and
// prompts; the background over the screen; where packages come from.
#include <gtest/gtest.h>

#include "platform/resources/resource_manager.h"
#include "platform/ui/glabel.h"
#include "platform/ui/gtextinput.h"
#include "support/process.h"
#include "ui/custom_text_input.h"
#include "ui/screen_background.h"
#include "ui_host_fixture.h"

namespace Game {
namespace {

using gh::Language;

// The children differ in what the fixture's dictionary knows: "ok", "players", "rich" and the
// prompt have a translation, "plain" has none, and "empty" has no text at all. The key of
// "players" is the whole template, including {n=0}.
constexpr const char* kTexts = R"({"items": {
  "Panel": {"width": 400, "height": 300, "children": [
    {"type": "text", "name": "ok", "text": "确定", "width": 100, "height": 30},
    {"type": "text", "name": "plain", "text": "没有翻译", "width": 100, "height": 30},
    {"type": "text", "name": "players", "text": "{n=0}位玩家在线", "width": 200, "height": 30},
    {"type": "text", "name": "empty", "width": 100, "height": 30},
    {"type": "richtext", "name": "rich", "text": "取消", "width": 100, "height": 30},
    {"type": "input", "name": "name", "prompt": "确定", "width": 100, "height": 30}
  ]}
}})";

class CustomText : public testing::UIHostTest {
 protected:
  // The root takes ownership of the panel, and the reference stays good for as long as somebody
  // owns the object, on stage or off.
  gh::ui::GComponent& Panel() {
    ui->toolkit().packages().AddPackageFromText("Texts", kTexts);
    auto made = ui->toolkit().packages().CreateObject("Texts", "Panel");
    auto& panel = static_cast<gh::ui::GComponent&>(root().AddChild(std::move(made)));
    return panel;
  }
  // The typed lookup also checks that the layout's "text" became the host's class. It is an EXPECT
  // because an ASSERT can only be used in a function that returns void.
  static GCustomTextField& Field(gh::ui::GComponent& panel, const char* name) {
    auto* field = panel.GetChild<GCustomTextField>(name);
    EXPECT_NE(field, nullptr) << name;
    return *field;
  }
};

TEST_F(CustomText, FieldsKeepTheirTextAndShowItTranslated) {
  gh::ui::GComponent& panel = Panel();
  GCustomTextField& ok = Field(panel, "ok");
  EXPECT_EQ(ok.shownText(), "确定");

  SetLanguage(Language::Uyghur);  // on stage: refreshed by the branch switch
  EXPECT_EQ(ok.text(), "确定");
  EXPECT_EQ(ok.shownText(), "ماقۇل");
  // The dictionary answers an unknown text with the text itself, so the source shows.
  EXPECT_EQ(Field(panel, "plain").shownText(), "没有翻译");
  // Translated before the variables are expanded.
  GCustomTextField& players = Field(panel, "players");
  // The template "{n=0}位玩家在线" is the key that is found; n = 7 then replaces the default 0 in the
  // translation. Expanding first would look up "7位玩家在线", which the dictionary does not have.
  players.SetVar("n", "7").FlushVars();
  EXPECT_EQ(players.shownText(), "7 ئويۇنچى");
  auto* rich = panel.GetChild<GCustomRichTextField>("rich");
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ(rich->shownText(), "ئەمەلدىن قالدۇرۇش");
  auto* input = panel.GetChild<GCustomTextInput>("name");
  ASSERT_NE(input, nullptr);
  // The translated prompt is read from the display object, so that has to be the host's class too.
  EXPECT_NE(dynamic_cast<CustomTextInput*>(&input->displayObject()), nullptr);
  EXPECT_EQ(input->displayObject().text.prompt, "ماقۇل");

  SetLanguage(Language::ChineseSimplified);  // back: the source text shows again
  // This works only because the field keeps its source text: the dictionary has Chinese keys and
  // could not lead back from the Uyghur text.
  EXPECT_EQ(ok.shownText(), "确定");
  EXPECT_EQ(input->displayObject().text.prompt, "确定");
}

TEST_F(CustomText, OffStageFieldsCatchUpWhenTheyArriveAgain) {
  gh::ui::GComponent& panel = Panel();
  // Ownership moves into `away`, so `panel` still refers to a living object while it is off the
  // stage.
  std::unique_ptr<gh::ui::GObject> away = root().RemoveChild(panel);
  SetLanguage(Language::Uyghur);
  EXPECT_EQ(Field(panel, "ok").shownText(), "确定");  // not on stage: not told
  root().AddChild(std::move(away));
  EXPECT_EQ(Field(panel, "ok").shownText(), "ماقۇل");
}

TEST_F(CustomText, AnEmptyTextIsNotLookedUp) {
  gh::ui::GComponent& panel = Panel();
  GCustomTextField& empty = Field(panel, "empty");
  // Building the panel may already have looked texts up, so only the difference counts.
  int before = dictionary->lookups;
  empty.SetText("");
  EXPECT_EQ(dictionary->lookups, before);
  EXPECT_EQ(empty.shownText(), "");
}

TEST_F(CustomText, TheBackgroundCoversTheScreenWhateverTheSafeArea) {
  // An area of 1760 × 1000 inside the fixture's 1920 × 1080 screen. The checks below expect the
  // global origin and the full screen size, so the background has to reach beyond this area.
  ui->Init({80, 0, 1760, 1000});
  // Registered before the object is made, since the class is chosen at creation; the dynamic_cast
  // below confirms the choice before the static_cast relies on it.
  ui->toolkit().factory().SetPackageItemExtension(
      "ui://BackGround/BackGround", [] { return std::make_unique<ScreenBackground>(); });
  ui->toolkit().packages().AddPackage("BackGround");
  auto made = ui->toolkit().packages().CreateObjectFromURL("ui://BackGround/BackGround");
  ASSERT_NE(dynamic_cast<ScreenBackground*>(made.get()), nullptr);
  gh::ui::GComponent& layer = ui->Layer(gh::UILayer::Background);
  auto& background = static_cast<ScreenBackground&>(layer.AddChild(std::move(made)));
  EXPECT_EQ(background.LocalToGlobal({0, 0}), gh::Vec2(0, 0));
  EXPECT_EQ(background.width(), 1920);
  EXPECT_EQ(background.height(), 1080);
  EXPECT_EQ(background.GetChild("bg")->width(), 1920);  // the child that covered it too
}

TEST(PackageLoaderRuntime, NamesAndPlacesOfPackages) {
  PackageLoaderRuntime loader("ui/");
  EXPECT_EQ(loader.GetResourceName("CommonView"), "CommonView/CommonView");
  // Only the bundle name carries the prefix and is lower-cased; the resource name keeps its case.
  EXPECT_EQ(loader.GetBundleName("CommonView"), "ui/commonview");

  gh::test::TempDir patch;
  loader.SetPatchDirectory(patch.path());
  patch.Write("ui/Nested/Nested.json", "nested");
  patch.Write("ui/Flat.json", "flat");
  // The same package in both places, with different contents to tell which one was read: the
  // bundle comes before the folder.
  patch.Write("bundles/ui/bundled/Bundled.json", "from the bundle");
  patch.Write("ui/Bundled/Bundled.json", "from the folder");
  gh::World world;
  gh::ResourceManager resources(world, patch.path() / "bundles");
  EXPECT_EQ(loader.LoadPackage("Nested"), "nested");
  EXPECT_EQ(loader.LoadPackage("Flat"), "flat");  // the default loader's place
  EXPECT_EQ(loader.LoadPackage("Bundled"), "from the bundle");
  // A package found nowhere gives an empty result, not an exception.
  EXPECT_EQ(loader.LoadPackage("Missing"), std::nullopt);
}

}  // namespace
}  // namespace Game
