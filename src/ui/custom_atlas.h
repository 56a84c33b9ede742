#pragma once
// A named set of sprites (the letter atlas of a bitmap font: one sprite per
// character, named by the character). The lookup is built on first use; a
// name that appears twice keeps its first sprite, with a warning.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math/math.h"

namespace Game {

// A sprite as renderers show it: its name and its texture size in pixels.
struct AtlasSprite {
  std::string name;
  gh::Vec2 size{0};
};

class CustomAtlas {
 public:
  struct SpriteInfo {
    std::string Name;
    AtlasSprite Sprite;
  };

  std::vector<SpriteInfo> SpriteInfos;

  // The sprite stored under `spriteName`, or null.
  const AtlasSprite* FindSprite(std::string_view spriteName);

  // An atlas description of a template:
  //   {"SpriteInfos": [{"Name": "1", "Sprite": {"name": "digit_1", "size": [50, 64]}}, ...]}
  // std::invalid_argument naming what is wrong.
  static CustomAtlas FromJson(const nlohmann::json& description);

 private:
  // Name → index into SpriteInfos (indices stay right in a copy).
  std::optional<std::map<std::string, size_t, std::less<>>> _sprites;
};

}  // namespace Game
