#pragma once
// A text of sprites in the scene (a bitmap font): each character of the
// text shows the letter atlas's sprite of that name on one renderer of the
// pool, side by side from left to right, the whole text centred on the
// behaviour's origin. A glyph is as wide as its sprite's texture in pixels
// over 100, times its renderer's x scale.
//
// Characters are Unicode code points (a Chinese or Uyghur letter is one
// character, whatever its length in UTF-8). A character without a sprite is
// left out without a gap; a text longer than the pool is cut after the last
// renderer; renderers left over are switched off.
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "ui/custom_atlas.h"

namespace gh {
class ComponentRegistry;
class SpriteRenderer;
}  // namespace gh

namespace Game {

class SimpleBMFont : public gh::Behaviour {
 public:
  static constexpr float kPixelsPerUnit = 100;

  CustomAtlas LetterAtlas;
  // The pool of glyph renderers (children of this object); its length is the
  // most glyphs shown.
  std::vector<gh::SpriteRenderer*> Renderers;

  void SetText(std::string_view text);
};

// "SimpleBMFont" with the fields "LetterAtlas" (an atlas description, see
// CustomAtlas::FromJson) and "Renderers" (references to sprite renderers).
void RegisterSimpleBMFont(gh::ComponentRegistry& registry);

}  // namespace Game
