// A fish's text: the bitmap-font text under the fish shows it, switched on
// and tinted like the fish.
#include <gtest/gtest.h>

#include "fishing/fishes/fish_script.h"
#include "platform/engine/world.h"
#include "platform/render/material.h"
#include "platform/render/sprite_renderer.h"
#include "ui/simple_bm_font.h"

namespace Game {
namespace {

TEST(FishText, TheFishsBitmapFontShowsTheTextInTheFishsTint) {
  gh::World world;
  gh::GameObject& go = world.CreateGameObject("Fish");
  FishScript& fish = go.AddComponent<FishScript>();
  fish.SetText("7");  // no font: nothing to do
  gh::GameObject& label = world.CreateGameObject("Score", &go.transform());
  auto& font = label.AddComponent<SimpleBMFont>();
  font.LetterAtlas.SpriteInfos = {{"7", {"digit_7", {40, 60}}}};
  gh::GameObject& glyph = world.CreateGameObject("g0", &label.transform());
  font.Renderers = {&glyph.AddComponent<gh::SpriteRenderer>()};
  label.SetActive(false);

  fish.SetColorProperty({1, 0, 0, 1});
  fish.SetText("7");
  EXPECT_TRUE(label.activeSelf());
  EXPECT_TRUE(glyph.activeSelf());
  EXPECT_EQ(font.Renderers[0]->sprite, "digit_7");
  EXPECT_EQ(font.Renderers[0]->material()->color(), gh::Color(1, 0, 0, 1));
  fish.SetText("");
  EXPECT_FALSE(glyph.activeSelf());
}

}  // namespace
}  // namespace Game
