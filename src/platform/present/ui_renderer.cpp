/*
 * Walks the toolkit's display tree and turns its items into textured quads or laid-out text in a
 * shared vertex batch. Draw sets the GL state and begins the batch with a pixel projection; the
 * walk then adds items in order, flushing where the clip changes. StyleOf serves both measuring
 * and drawing, so both lay a text out by the same rules. The text renderer is held by reference
 * here and in the installed measurer, so it must outlive both.
 */
#include "platform/present/ui_renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/ui/display_list.h"
#include "platform/ui/groot.h"
#include "platform/ui/text_measurer.h"
#include "platform/ui/toolkit.h"

namespace gh::present {
namespace {

class FontMeasurer : public ui::TextMeasurer {
 public:
  explicit FontMeasurer(TextRenderer& text) : text_(text) {}
  Vec2 Measure(const ui::TextContent& content) const override {
    const std::string plain = content.html ? StripHtml(content.text) : content.text;
    TextStyle style = StyleOf(content, content.maxWidth);
    TextLayout layout = text_.Layout(plain, style);
    // The width is that of the widest line, 0 when the layout has no lines; the height is the
    // layout's own.
    float widest = 0;
    for (const TextLine& line : layout.lines) widest = std::max(widest, line.width);
    return {widest, layout.size.y};
  }

 private:
  TextRenderer& text_;
};

Affine2D ToAffine(const ui::Affine& a) {
  return {a.a, a.b, a.c, a.d, a.tx, a.ty};
}

}  // namespace

TextStyle StyleOf(const ui::TextContent& content, float width) {
  TextStyle style;
  style.font = content.format.font;
  style.size = content.format.size;
  style.lineSpacing = static_cast<float>(content.format.lineSpacing);
  style.letterSpacing = static_cast<float>(content.format.letterSpacing);
  style.align = content.format.align == ui::AlignType::Center  ? TextAlign::Center
                : content.format.align == ui::AlignType::Right ? TextAlign::Right
                                                               : TextAlign::Start;
  style.direction =
      content.direction == ui::TextDirection::RightToLeft   ? TextBaseDirection::RightToLeft
      : content.direction == ui::TextDirection::LeftToRight ? TextBaseDirection::LeftToRight
                                                            : TextBaseDirection::Auto;
  // The content's own positive maxWidth wins over the box: 120 in a box of 200 gives 120, while 0
  // gives 200.
  style.maxWidth = content.maxWidth > 0 ? content.maxWidth : width;
  style.singleLine = content.singleLine;
  return style;
}

void UiRenderer::InstallMeasurer(ui::Toolkit& toolkit) {
  // Only the last toolkit is remembered, by address, so going back to an earlier one installs a
  // new measurer.
  if (measured_ == &toolkit) return;
  toolkit.SetMeasurer(std::make_unique<FontMeasurer>(text_));
  measured_ = &toolkit;
}

void UiRenderer::Draw(ui::Toolkit& toolkit, int width, int height, VertexBatch& batch,
                      FrameStats& stats) {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors: half-transparent paint on an empty target leaves alpha 0.5, where
  // the colour factors would leave 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, width, height);
  // Bottom and top are swapped so that y grows downward. The batch keeps the callback, and with it
  // a reference to stats, until the next Begin.
  batch.Begin(
      glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f),
      [&stats] { ++stats.drawCalls; });

  std::optional<ui::Rect> clip;
  bool clipping = false;
  auto setClip = [&](const std::optional<ui::Rect>& wanted) {
    const bool same = clipping == wanted.has_value() &&
                      (!wanted || (wanted->x == clip->x && wanted->y == clip->y &&
                                   wanted->width == clip->width && wanted->height == clip->height));
    if (same) return;
    // Quads already collected belong to the old clip, so they are drawn before the scissor
    // changes.
    batch.Flush();
    clip = wanted;
    clipping = wanted.has_value();
    if (!wanted) {
      glDisable(GL_SCISSOR_TEST);
      return;
    }
    glEnable(GL_SCISSOR_TEST);
    const int x = static_cast<int>(std::floor(wanted->x));
    // GL counts rows from the bottom: in a height of 600, a clip at y 100 of height 50 starts at
    // 600 - 100 - 50 = 450.
    const int y = static_cast<int>(std::floor(height - wanted->y - wanted->height));
    glScissor(x, y, std::max(0, static_cast<int>(std::ceil(wanted->width))),
              std::max(0, static_cast<int>(std::ceil(wanted->height))));
  };

  ui::DisplayList::Walk(toolkit.root().displayObject(), [&](const ui::DrawItem& item) {
    if (item.endPainting || !item.object) return;
    const ui::DisplayObject& o = *item.object;
    if (o.kind() == ui::DisplayKind::Container) return;
    setClip(item.clip);
    const Affine2D t = ToAffine(item.transform);
    if (o.kind() == ui::DisplayKind::Text) {
      const ui::TextContent& content = o.text;
      const std::string& source = content.text.empty() ? content.prompt : content.text;
      // An empty text shows its prompt instead, and a prompt is always stripped as HTML, whatever
      // content.html says.
      const bool html = content.text.empty() ? !content.prompt.empty() : content.html;
      const std::string plain = html ? ui::TextMeasurer::StripHtml(source) : source;
      if (plain.empty()) return;
      TextLayout layout = text_.Layout(plain, StyleOf(content, o.width));
      float dy = 0;
      if (content.format.verticalAlign == ui::VertAlignType::Middle)
        dy = (o.height - layout.size.y) / 2;
      else if (content.format.verticalAlign == ui::VertAlignType::Bottom)
        dy = o.height - layout.size.y;
      // The shift runs along the object's own y axis, so rotated or scaled text stays aligned in
      // its box. Text 20 high, centred in a box of 40, moves by 10.
      Affine2D shifted = t;
      shifted.tx += t.c * dy;
      shifted.ty += t.d * dy;
      Color c = content.format.color;
      c.a *= item.alpha * o.color.a;
      text_.Draw(layout, shifted, c, batch);
      ++stats.uiItems;
      return;
    }
    const SpriteRegion* region = nullptr;
    if (o.kind() == ui::DisplayKind::Image && !o.image.empty())
      region = &assets_.sprites().Find(o.image);
    // Without a named picture the quad samples the white texture, which leaves the plain object
    // colour.
    const GLuint texture = region ? region->page->id() : assets_.white().id();
    const Vec2 uv0 = region ? region->uvMin : Vec2(0), uv1 = region ? region->uvMax : Vec2(1);
    Color c = o.color;
    c.a *= item.alpha;
    auto vertex = [&](float x, float y, float u, float v) {
      const Vec2 p = t.Apply({x, y});
      return MakeVertex({p.x, p.y, 0}, c, {u, v});
    };
    batch.UseTexture(texture, false);
    // The object's bottom edge (y = height) takes uvMin.y and its top edge uvMax.y.
    batch.AddQuad(vertex(0, o.height, uv0.x, uv0.y), vertex(o.width, o.height, uv1.x, uv0.y),
                  vertex(o.width, 0, uv1.x, uv1.y), vertex(0, 0, uv0.x, uv1.y));
    ++stats.uiItems;
  });
  // The last quads must be drawn while their scissor is still set.
  batch.Flush();
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
}

}  // namespace gh::present
