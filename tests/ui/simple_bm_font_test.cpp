// The bitmap font and its letter atlas: glyph placement and centring,
// characters of any length in UTF-8, the renderer pool's bound, and a
// duplicate sprite name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/world.h"
#include "platform/log/logger.h"
#include "platform/render/sprite_renderer.h"
#include "ui/custom_atlas.h"
#include "ui/simple_bm_font.h"

namespace Game {
namespace {

class SimpleBMFontTest : public ::testing::Test {
 protected:
  // A font with `pool` renderers and sprites for "1", "2", "龙" (Chinese) and
  // "ئ" (Uyghur), 50 pixels wide, "W" 100 wide.
  explicit SimpleBMFontTest(int pool = 3) {
    gh::GameObject& go = world.CreateGameObject("Score");
    font = &go.AddComponent<SimpleBMFont>();
    for (const char* c : {"1", "2", "龙", "ئ"})
      font->LetterAtlas.SpriteInfos.push_back({c, {std::string("glyph_") + c, {50, 64}}});
    font->LetterAtlas.SpriteInfos.push_back({"W", {"glyph_W", {100, 64}}});
    for (int i = 0; i < pool; ++i) {
      std::string name = "g";
      name += std::to_string(i);  // an append: GCC 12 at -O3 warns falsely on "g" + string
      gh::GameObject& glyph = world.CreateGameObject(name, &go.transform());
      font->Renderers.push_back(&glyph.AddComponent<gh::SpriteRenderer>());
    }
  }

  // "sprite@x" of every active renderer, in pool order.
  std::string Shown() {
    std::string out;
    for (gh::SpriteRenderer* r : font->Renderers) {
      if (!r || !r->gameObject().activeSelf()) continue;
      char x[32];
      std::snprintf(x, sizeof x, "%.2f", r->transform().localPosition().x);
      out += (out.empty() ? "" : " ") + r->sprite + "@" + x;
    }
    return out;
  }

  gh::World world;
  SimpleBMFont* font = nullptr;
};

TEST_F(SimpleBMFontTest, GlyphsSitSideBySideCentredOnTheOrigin) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"12", "glyph_1@-0.25 glyph_2@0.25"},
      {"1x2", "glyph_1@-0.25 glyph_2@0.25"},   // no sprite for "x": no gap
      {"龙ئ", "glyph_龙@-0.25 glyph_ئ@0.25"},  // multi-byte characters are found
      {"1W", "glyph_1@-0.50 glyph_W@0.25"},
      {"1212", "glyph_1@-0.50 glyph_2@0.00 glyph_1@0.50"},  // cut after the pool
      {"", ""},
      {"\xff\xfe", ""},  // bytes that are no character
  };
  for (const Case& c : cases) {
    font->SetText(c.text);
    EXPECT_EQ(Shown(), c.shown) << c.text;
  }
}

TEST_F(SimpleBMFontTest, TheRenderersXScaleWidensItsGlyph) {
  font->Renderers[0]->transform().SetLocalScale({2, 1, 1});
  font->SetText("12");
  EXPECT_EQ(Shown(), "glyph_1@-0.25 glyph_2@0.50");  // widths 1 and 0.5
}

TEST_F(SimpleBMFontTest, AMissingRendererIsLeftOut) {
  font->Renderers.insert(font->Renderers.begin() + 1, nullptr);
  font->SetText("122");
  EXPECT_EQ(Shown(), "glyph_1@-0.50 glyph_2@0.00 glyph_2@0.50");
}

TEST(CustomAtlas, ADuplicateNameKeepsTheFirstSpriteWithAWarning) {
  gh::LogCapture log;
  CustomAtlas atlas;
  atlas.SpriteInfos = {{"a", {"first", {10, 10}}}, {"a", {"second", {20, 20}}}, {"b", {"b", {}}}};
  ASSERT_NE(atlas.FindSprite("a"), nullptr);
  EXPECT_EQ(atlas.FindSprite("a")->name, "first");
  EXPECT_EQ(atlas.FindSprite("b")->name, "b");
  EXPECT_EQ(atlas.FindSprite("c"), nullptr);
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "'a' is used twice"), 1u);
  CustomAtlas copy = atlas;  // a copy finds its own sprites
  atlas.SpriteInfos.clear();
  EXPECT_EQ(copy.FindSprite("b")->name, "b");
  EXPECT_EQ(atlas.FindSprite("b"), nullptr);
}

TEST(CustomAtlas, FromATemplateDescription) {
  auto atlas = CustomAtlas::FromJson(nlohmann::json::parse(
      R"({"SpriteInfos": [{"Name": "1", "Sprite": {"name": "digit_1", "size": [50, 64]}}]})"));
  ASSERT_NE(atlas.FindSprite("1"), nullptr);
  EXPECT_EQ(atlas.FindSprite("1")->size, gh::Vec2(50, 64));
  for (const char* bad :
       {R"([])", R"({"SpriteInfos": [{"Sprite": {}}]})",
        R"({"SpriteInfos": [{"Name": "1", "Sprite": {"name": "x", "size": [1]}}]})"})
    EXPECT_THROW(CustomAtlas::FromJson(nlohmann::json::parse(bad)), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace Game
