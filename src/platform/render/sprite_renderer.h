#pragma once
// A sprite renderer as scene data: which sprite an object shows, at what
// size, with which tint and in which drawing order. Nothing is drawn here;
// a viewer (or a test) reads these values. Within a sorting layer a larger
// sorting order is drawn later, on top.
#include <string>

#include "platform/math/math.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace gh {

class ComponentRegistry;

class SpriteRenderer : public Renderer {
 public:
  std::string sprite;         // name of the sprite shown ("" shows nothing)
  Vec2 spriteSize{0};         // its texture rectangle, in pixels
  float pixelsPerUnit = 100;  // pixels of the sprite per world unit
  Vec2 pivot{0.5f, 0.5f};     // point of the rectangle at the object's origin, 0..1
  Color color;                // the sprite's own tint (the material's colour multiplies it)
  bool flipX = false;
  bool flipY = false;

  // Size of the sprite in the object's own space (world units before scale).
  Vec2 LocalSize() const { return pixelsPerUnit > 0 ? spriteSize / pixelsPerUnit : Vec2(0); }
  // The sprite's rectangle through the object's transform, as an axis-aligned box.
  Bounds bounds() const;
};

// "SpriteRenderer" with the renderer fields and "sprite", "spriteSize",
// "pixelsPerUnit", "pivot", "color", "flipX", "flipY".
void RegisterSpriteRenderer(ComponentRegistry& registry);

}  // namespace gh
