/*
 * Finds sprites by name and reads atlases from JSON. The first FindSprite indexes the names in
 * SpriteInfos, so the list should be complete by then; FromJson fills the list and leaves the
 * index unbuilt.
 */
#include "ui/custom_atlas.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/log/logger.h"

namespace Game {

// The result points into SpriteInfos and is valid only until that vector reallocates or drops the
// entry.
const AtlasSprite* CustomAtlas::FindSprite(std::string_view spriteName) {
  if (!_sprites) {
    _sprites.emplace();
    // emplace does not overwrite: the names "1", "2", "1" give "1" index 0 and "2" index 1, and
    // the third entry is only warned about.
    for (size_t i = 0; i < SpriteInfos.size(); ++i)
      if (!_sprites->emplace(SpriteInfos[i].Name, i).second)
        gh::Logger("Game").Warning(
            "atlas: the sprite name '{0}' is used twice; the first one is kept",
            SpriteInfos[i].Name);
  }
  auto it = _sprites->find(spriteName);
  // The list is public and may have shrunk since the index was built.
  if (it == _sprites->end() || it->second >= SpriteInfos.size()) return nullptr;
  return &SpriteInfos[it->second].Sprite;
}

CustomAtlas CustomAtlas::FromJson(const nlohmann::json& d) {
  if (!d.is_object()) throw std::invalid_argument("an atlas is an object with \"SpriteInfos\"");
  CustomAtlas atlas;
  auto infos = d.find("SpriteInfos");
  if (infos == d.end()) return atlas;
  if (!infos->is_array()) throw std::invalid_argument("\"SpriteInfos\" must be an array");
  for (size_t i = 0; i < infos->size(); ++i) {
    const nlohmann::json& e = (*infos)[i];
    std::string where = "SpriteInfos item " + std::to_string(i);
    if (!e.is_object() || !e.contains("Name") || !e["Name"].is_string())
      throw std::invalid_argument(where + " needs a \"Name\" string");
    SpriteInfo info{e["Name"].get<std::string>(), {}};
    // A missing or null "Sprite" is accepted and leaves an empty sprite name and size 0.
    if (auto s = e.find("Sprite"); s != e.end() && !s->is_null()) {
      if (!s->is_object() || !s->contains("name") || !(*s)["name"].is_string())
        throw std::invalid_argument(where + ": \"Sprite\" needs a \"name\" string");
      info.Sprite.name = (*s)["name"].get<std::string>();
      if (auto size = s->find("size"); size != s->end()) {
        if (!size->is_array() || size->size() != 2 || !(*size)[0].is_number() ||
            !(*size)[1].is_number())
          throw std::invalid_argument(where + ": \"size\" must be [width, height] in pixels");
        info.Sprite.size = {(*size)[0].get<float>(), (*size)[1].get<float>()};
      }
    }
    atlas.SpriteInfos.push_back(std::move(info));
  }
  return atlas;
}

}  // namespace Game
