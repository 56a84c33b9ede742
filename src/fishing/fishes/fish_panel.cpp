/*
 * Fits an icon into a pixel box and tints models shown in the UI. SetPrefab makes a copy and hands
 * it to SetIcon, which empties the slot, resets the icon's pose, measures its largest renderer and
 * applies the scale from FitScale. The tint helper works on its own.
 */
#include "fishing/fishes/fish_panel.h"

#include <algorithm>

#include "fishing/game_utils.h"
#include "platform/engine/world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sprite_renderer.h"

namespace Game {

// A 200 x 50 icon in a 100 x 50 box gets min(0.5, 1) = 0.5; a 50 x 25 one gets 2 with
// EnableEnlarge and 1 without. An icon with no measured size keeps scale 1.
float FishPanel::FitScale(float w, float h) const {
  float s = 1;
  if (w > 0 && h > 0) {
    s = std::min(WidthPixel / w, HeightPixel / h);
    if (!EnableEnlarge) s = std::min(1.0f, s);
  }
  return s;
}

void FishPanel::SetIcon(gh::Transform& icon, int zorder) {
  GameUtils::ClearChildren(transform());
  icon.SetParent(&transform(), false);
  icon.SetLocalPosition(gh::Vec3(0));
  icon.SetLocalRotation(gh::math::kIdentity);
  // Reset before measuring because lossyScale below includes it: a leftover fit of 0.5 would halve
  // the measured mesh.
  icon.SetLocalScale(gh::Vec3(1));
  float w = 0, h = 0;
  GameUtils::ForEachInChildren<gh::SpriteRenderer>(icon, true, [&](gh::SpriteRenderer& r) {
    w = std::max(w, r.spriteSize.x);
    h = std::max(h, r.spriteSize.y);
    r.sortingOrder = zorder;
  });
  GameUtils::ForEachInChildren<gh::SkinnedMeshRenderer>(
      icon, true, [&](gh::SkinnedMeshRenderer& r) {
        if (!r.sharedMesh) return;
        gh::Vec3 size = r.sharedMesh->bounds().size();
        gh::Vec3 scale = r.transform().lossyScale();
        w = std::max(w, PixelRate * size.x * scale.x);
        h = std::max(h, PixelRate * size.y * scale.y);
      });
  float s = FitScale(w, h);
  icon.SetLocalScale({s, s, s});
  icon.gameObject().SetActive(true);
}

void FishPanel::SetPrefab(const std::string& prefab) {
  GameUtils::ClearChildren(transform());
  if (prefab.empty()) return;
  gh::GameObject& copy = world().Instantiate(prefab);
  copy.SetName(prefab +
               "(Clone)");  // a copy of the factory's pools would otherwise pass for one of theirs
  SetIcon(copy.transform(), 0);
}

void FishWrapHelper::SetColor(const gh::Color& color) {
  _color = color;
  GameUtils::ForEachInChildren<gh::SkinnedMeshRenderer>(
      transform(), true, [&](gh::Renderer& r) { r.material()->SetColor(color); });
  GameUtils::ForEachInChildren<gh::SpriteRenderer>(
      transform(), true, [&](gh::Renderer& r) { r.material()->SetColor(color); });
}

}  // namespace Game
