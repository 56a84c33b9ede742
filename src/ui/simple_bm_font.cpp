/*
 * Shows text as a row of sprites, one pooled renderer per character found in the atlas. SetText
 * first lays the glyphs out rightwards from 0, then shifts the row left by half its width to
 * centre it. Text beyond the pool is dropped.
 */
#include "ui/simple_bm_font.h"

#include <stdexcept>
#include <string>

#include "platform/engine/component_registry.h"
#include "platform/engine/game_object.h"
#include "platform/render/sprite_renderer.h"

namespace Game {
namespace {

// The length of the UTF-8 sequence that starts at text[i]; 1 for a byte
// that starts none (it is then a character of its own).
size_t CodePointLength(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // The lead byte's high bits give the length: 0xe7 >> 4 is 0xe, so three bytes. A stray
  // continuation byte gives 0.
  size_t n = lead < 0x80           ? 1
             : (lead >> 5) == 0x6  ? 2
             : (lead >> 4) == 0xe  ? 3
             : (lead >> 3) == 0x1e ? 4
                                   : 0;
  // Also covers a sequence cut off by the end of the text.
  if (n == 0 || i + n > text.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xc0) != 0x80) return 1;
  return n;
}

}  // namespace

void SimpleBMFont::SetText(std::string_view text) {
  std::vector<gh::SpriteRenderer*> pool;
  for (gh::SpriteRenderer* r : Renderers)
    if (r) pool.push_back(r);
  size_t used = 0;
  float x = 0;
  for (size_t i = 0; i < text.size() && used < pool.size();) {
    size_t n = CodePointLength(text, i);
    const AtlasSprite* sprite = LetterAtlas.FindSprite(text.substr(i, n));
    i += n;
    // A character without a sprite takes neither a renderer nor any width.
    if (!sprite) continue;
    gh::SpriteRenderer& r = *pool[used];
    r.gameObject().SetActive(false);
    r.sprite = sprite->name;
    r.spriteSize = sprite->size;
    gh::Transform& t = r.transform();
    float w = sprite->size.x / kPixelsPerUnit * t.localScale().x;
    // The position is the glyph's centre, hence half its width past the left edge.
    t.SetLocalPosition({x + w / 2, 0, 0});
    x += w;
    ++used;
  }
  for (size_t j = 0; j < pool.size(); ++j) {
    gh::Transform& t = pool[j]->transform();
    if (j < used) {
      gh::Vec3 p = t.localPosition();
      // Widths 2 and 4 put centres at 1 and 4 with x at 6; shifted by 3 they are -2 and 1, and the
      // row spans -3 to 3.
      t.SetLocalPosition({p.x - x / 2, p.y, p.z});
      pool[j]->gameObject().SetActive(true);
    } else {
      pool[j]->gameObject().SetActive(false);
    }
  }
}

void RegisterSimpleBMFont(gh::ComponentRegistry& registry) {
  registry.Register<SimpleBMFont>("SimpleBMFont")
      .Custom("LetterAtlas",
              [](SimpleBMFont& font, const gh::Json& j, gh::FieldContext&) {
                try {
                  font.LetterAtlas = CustomAtlas::FromJson(j);
                } catch (const std::invalid_argument& e) {
                  throw gh::FieldError(e.what());
                }
              })
      .Field("Renderers", &SimpleBMFont::Renderers);
}

}  // namespace Game
