/*
 * Flattens a tree of display objects into draw items in paint order, parents before their
 * children. Walk starts from the global transform of the root's parent, and Visit recurses,
 * handing down the combined transform, alpha and clip; Collect gathers the items in a vector.
 */
#include "platform/ui/display_list.h"

#include <algorithm>

namespace gh::ui {

namespace {

// The axis-aligned bounds of the transformed rectangle (0, 0, w, h).
Rect Bounds(const Affine& m, float w, float h) {
  // All four corners are needed, since rotation or negative scale can make any of them the
  // extreme.
  Vec2 p[4] = {m.Apply({0, 0}), m.Apply({w, 0}), m.Apply({0, h}), m.Apply({w, h})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Vec2& q : p)
    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

void Visit(const DisplayObject& d, const Affine& parent, float parentAlpha,
           const std::optional<Rect>& clip, const std::function<void(const DrawItem&)>& visit) {
  // Skips the whole subtree, not just this object.
  if (!d.visible || d.alpha <= 0) return;
  // Alphas multiply, so 0.5 inside 0.5 gives 0.25. The item carries the ancestors' clip; its own
  // clip applies to its children alone.
  DrawItem item{&d, parent * d.LocalTransform(), parentAlpha * d.alpha, clip, false};
  visit(item);
  if (d.kind() != DisplayKind::Container || d.children().empty()) {
    if (d.paintingMode()) visit(DrawItem{&d, item.transform, item.alpha, clip, true});
    return;
  }
  std::optional<Rect> inner = clip;
  if (d.clipChildren) {
    // Clips are axis-aligned, so a rotated container clips to the box around it.
    Rect own = Bounds(item.transform, d.width, d.height);
    inner = clip ? clip->Intersect(own) : own;
  }
  const auto& children = d.children();
  bool sorted = std::all_of(children.begin(), children.end(),
                            [](const DisplayObject* c) { return c->sortingOrder == 0; });
  if (sorted) {
    for (const DisplayObject* c : children) Visit(*c, item.transform, item.alpha, inner, visit);
  } else {
    std::vector<const DisplayObject*> order(children.begin(), children.end());
    // Sorts a copy and leaves the child list alone. Stability keeps equal orders in child order:
    // 0, 5, 0, -1 draws the fourth, first, third, then second child.
    std::stable_sort(order.begin(), order.end(),
                     [](const DisplayObject* a, const DisplayObject* b) {
                       return a->sortingOrder < b->sortingOrder;
                     });
    for (const DisplayObject* c : order) Visit(*c, item.transform, item.alpha, inner, visit);
  }
  if (d.paintingMode()) visit(DrawItem{&d, item.transform, item.alpha, clip, true});
}

}  // namespace

void DisplayList::Walk(const DisplayObject& root,
                       const std::function<void(const DrawItem&)>& visit) {
  Affine parent = root.parent() ? root.parent()->GlobalTransform() : Affine{};
  // Starts with alpha 1 and no clip, so ancestors of the root contribute only their transform.
  Visit(root, parent, 1, std::nullopt, visit);
}

std::vector<DrawItem> DisplayList::Collect(const DisplayObject& root) {
  std::vector<DrawItem> items;
  Walk(root, [&](const DrawItem& item) { items.push_back(item); });
  return items;
}

}  // namespace gh::ui
