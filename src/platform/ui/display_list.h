#pragma once
// The visible display list in drawing order, for a renderer: one call walks
// it. Each entry carries the display object and what the walk accumulated
// on the way down: its global transform, its alpha multiplied by its
// parents', and the clip rectangle in force (toolkit coordinates).
//
// Containers appear as entries too (before their children), followed, when
// they are in painting mode, by their children and a closing entry
// (`endPainting`): a renderer draws the entries between them into the
// container's painting texture (in the container's local coordinates),
// calls NotifyPainted on the container, then draws the texture with the
// container's transform and alpha.
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/affine.h"
#include "platform/ui/display_object.h"

namespace gh::ui {

struct DrawItem {
  const DisplayObject* object = nullptr;
  Affine transform;  // local → toolkit coordinates
  float alpha = 1;
  std::optional<Rect> clip;
  bool endPainting = false;  // closes the painting container `object`
};

class DisplayList {
 public:
  // Visits every visible display object under `root` (itself included).
  static void Walk(const DisplayObject& root, const std::function<void(const DrawItem&)>& visit);
  static std::vector<DrawItem> Collect(const DisplayObject& root);
};

}  // namespace gh::ui
