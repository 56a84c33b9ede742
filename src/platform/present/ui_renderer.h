#pragma once
// Draws the UI toolkit's display list over the scene, in toolkit
// coordinates (origin top-left, y down, screen pixels): images (pictures of
// the patch by resource name, through the sprite atlas), solid quads and
// text, each through its object's transform and alpha, clipped where a
// container clips its children (axis-aligned clips, by scissor). Objects
// in painting mode are drawn directly; the toolkit runs their filters
// itself, so a blur shows unblurred.
//
// It also measures text for the toolkit with the fonts it draws with, so
// auto-sized fields fit what is drawn.
#include <memory>

#include "platform/present/frame_stats.h"
#include "platform/present/render_assets_gpu.h"
#include "platform/present/shader_program.h"
#include "platform/present/text_renderer.h"
#include "platform/present/vertex_batch.h"

namespace gh::ui {
class Toolkit;
struct TextContent;
class DisplayObject;
}  // namespace gh::ui

namespace gh::present {

// The style the toolkit's text content is laid out in, within a box `width` wide.
TextStyle StyleOf(const ui::TextContent& content, float width);

class UiRenderer {
 public:
  UiRenderer(GpuAssets& assets, TextRenderer& text) : assets_(assets), text_(text) {}

  // Draws the toolkit's root into the bound framebuffer of that size.
  void Draw(ui::Toolkit& toolkit, int width, int height, VertexBatch& batch, FrameStats& stats);
  // Puts a measurer that uses these fonts into the toolkit (once per toolkit).
  void InstallMeasurer(ui::Toolkit& toolkit);

 private:
  GpuAssets& assets_;
  TextRenderer& text_;
  const ui::Toolkit* measured_ = nullptr;
};

}  // namespace gh::present
