/*
 * Arranges children by one of four layouts, recycles items through a pool and keeps the selection
 * in the button children themselves, so selection queries scan the children. Changes set
 * layoutDirty_, and EnsureBoundsCorrect turns that mark into one Layout pass. SetNumItems trims or
 * fills the list through the pool, renders the items and then lays out. Clicks arrive through
 * OnChildClicked, which updates the selection before ClickItem listeners hear of it.
 */
#include "platform/ui/glist.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/ui/gbutton.h"
#include "platform/ui/json_fields.h"
#include "platform/ui/package_error.h"
#include "platform/ui/package_registry.h"
#include "platform/ui/toolkit.h"

namespace gh::ui {

GList::GList() {
  SetType(ObjectType::List);
  SetOpaque(true);
}

void GList::SetLayout(ListLayoutType layout) {
  layout_ = layout;
  layoutDirty_ = true;
}

void GList::SetColumnCount(int count) {
  columnCount_ = std::max(0, count);
  layoutDirty_ = true;
  EnsureBoundsCorrect();
}

void GList::SetColumnGap(int gap) {
  columnGap_ = gap;
  layoutDirty_ = true;
  EnsureBoundsCorrect();
}

void GList::SetLineGap(int gap) {
  lineGap_ = gap;
  layoutDirty_ = true;
  EnsureBoundsCorrect();
}

void GList::SetNumItems(int count) {
  count = std::max(0, count);
  while (numChildren() > count) RemoveChildToPool(*GetChildAt(numChildren() - 1));
  while (numChildren() < count) AddItemFromPool();
  // Items that were already there are rendered again too. The renderer is tested on each pass
  // because it may clear itself or remove items.
  for (int i = 0; i < count && itemRenderer; ++i)
    if (GObject* item = GetChildAt(i)) itemRenderer(i, item);
  EnsureBoundsCorrect();
}

GObject& GList::AddItemFromPool(std::string_view url) {
  std::string wanted(url.empty() ? std::string_view(defaultItem) : url);
  // From the end: the item pooled last comes back first, and taking it moves
  // nothing, so refilling a long list stays linear.
  for (auto it = pool_.rbegin(); it != pool_.rend(); ++it) {
    if ((*it)->resourceURL() == wanted || wanted.empty()) {
      auto item = std::move(*it);
      // A reverse iterator's base lies one place after its element, so next(it).base() is the
      // element itself: with 3 pooled items and a match on the last, it.base() is index 3 and
      // next(it).base() is index 2.
      pool_.erase(std::next(it).base());
      return AddChild(std::move(item));
    }
  }
  Toolkit* toolkit = Toolkit::Instance();
  if (wanted.empty()) throw PackageError("list '" + name + "' has no default item");
  if (!toolkit) throw std::logic_error("list items need a running toolkit");
  return AddChild(toolkit->packages().CreateObjectFromURL(wanted));
}

void GList::RemoveChildToPool(GObject& child) {
  if (auto owned = RemoveChild(child)) {
    // Unselected before pooling, so a reused item does not come back selected.
    if (auto* button = dynamic_cast<GButton*>(owned.get())) button->SetSelected(false);
    pool_.push_back(std::move(owned));
  }
}

void GList::RemoveChildrenToPool(int begin, int end) {
  // The end is inclusive, and a negative or too large one means the last child: with 5 children,
  // the defaults 0 and -1 remove 4 down to 0. Going backwards keeps the lower indexes valid as
  // children leave.
  if (end < 0 || end >= numChildren()) end = numChildren() - 1;
  for (int i = end; i >= begin && i >= 0; --i)
    if (GObject* child = GetChildAt(i)) RemoveChildToPool(*child);
}

GButton* GList::ButtonAt(int index) const {
  return dynamic_cast<GButton*>(GetChildAt(index));
}

int GList::selectedIndex() const {
  for (int i = 0; i < numChildren(); ++i)
    if (GButton* b = ButtonAt(i); b && b->selected()) return i;
  return -1;
}

void GList::SetSelectedIndex(int index) {
  if (index < 0 || index >= numChildren()) {
    ClearSelection();
    return;
  }
  // In single mode AddSelection clears the others itself and skips this index, so an item already
  // selected is not switched off and on again.
  if (selectionMode != ListSelectionMode::Single) ClearSelection();
  AddSelection(index);
}

std::vector<int> GList::GetSelection() const {
  std::vector<int> selected;
  for (int i = 0; i < numChildren(); ++i)
    if (GButton* b = ButtonAt(i); b && b->selected()) selected.push_back(i);
  return selected;
}

void GList::AddSelection(int index, bool scrollItToView) {
  (void)scrollItToView;
  if (selectionMode == ListSelectionMode::None) return;
  GButton* b = ButtonAt(index);
  if (!b) return;
  if (selectionMode == ListSelectionMode::Single)
    for (int i = 0; i < numChildren(); ++i)
      if (i != index)
        if (GButton* other = ButtonAt(i)) other->SetSelected(false);
  if (b->mode() == ButtonMode::Common) b->SetMode(ButtonMode::Check);
  b->SetSelected(true);
  lastSelected_ = index;
}

void GList::RemoveSelection(int index) {
  if (GButton* b = ButtonAt(index)) b->SetSelected(false);
}

void GList::ClearSelection() {
  for (int i = 0; i < numChildren(); ++i)
    if (GButton* b = ButtonAt(i)) b->SetSelected(false);
}

void GList::SelectAll() {
  for (int i = 0; i < numChildren(); ++i) AddSelection(i);
}

int GList::ChildIndexAt(Vec2 globalPoint) {
  EnsureBoundsCorrect();
  DisplayObject* hit = displayObject().HitTest(globalPoint);
  // Climbs from the deepest hit to the display directly under the list's own; a hit on the list's
  // bare background finds none and gives -1.
  for (DisplayObject* d = hit; d; d = d->parent()) {
    if (d->parent() == &displayObject()) {
      GObject* owner = d->owner();
      return owner ? GetChildIndex(*owner) : -1;
    }
  }
  return -1;
}

void GList::OnChildClicked(GObject& child, const EventContextPtr& context) {
  int index = GetChildIndex(child);
  if (index < 0) return;
  if (auto* button = dynamic_cast<GButton*>(&child);
      button && selectionMode != ListSelectionMode::None) {
    switch (selectionMode) {
      case ListSelectionMode::Single:
        // The item's own click may have toggled it: a single list keeps one selected.
        AddSelection(index);
        break;
      case ListSelectionMode::Multiple:
      case ListSelectionMode::MultipleSingleClick:
        // Buttons in other modes keep the state their own click gave them, as BubbleEvent calls
        // HandleClick before this. A Common one becomes a Check button and is selected by this
        // click.
        if (button->mode() == ButtonMode::Common) {
          button->SetMode(ButtonMode::Check);
          button->SetSelected(true);
        }
        break;
      case ListSelectionMode::None:
        break;
    }
  }
  if (HasListeners(EventType::ClickItem)) {
    // A fresh context, sent to this list's listeners without bubbling; data holds a GObject*, the
    // type to any_cast to.
    auto item = std::make_shared<EventContext>();
    item->type = EventType::ClickItem;
    item->initiator = context->initiator;
    item->inputEvent = context->inputEvent;
    item->data = static_cast<GObject*>(&child);
    DispatchEvent(item);
  }
}

void GList::EnsureBoundsCorrect() {
  // layingOut_ stops a position listener that calls back in here from starting a second pass
  // inside the first.
  if (layoutDirty_ && !layingOut_) Layout();
  GComponent::EnsureBoundsCorrect();
}

void GList::Layout() {
  layingOut_ = true;
  layoutDirty_ = false;
  const float viewW = width(), viewH = height();
  const float cg = static_cast<float>(columnGap_), lg = static_cast<float>(lineGap_);
  float cx = 0, cy = 0, lineSize = 0;
  int inLine = 0;
  for (const auto& c : children_) {
    GObject& o = *c;
    // Hidden items take neither space nor gap.
    if (!o.visible()) continue;
    switch (layout_) {
      case ListLayoutType::SingleColumn:
        o.SetPosition(0, cy);
        cy += o.height() + lg;
        break;
      case ListLayoutType::SingleRow:
        o.SetPosition(cx, 0);
        cx += o.width() + cg;
        break;
      case ListLayoutType::FlowHorizontal: {
        // cx already includes the gap after the previous item. With width 100, items 40 wide and
        // gap 10, two go at 0 and 50, then 100 + 40 > 100 wraps the third. Testing inLine > 0 lets
        // an item wider than the list start a line without leaving an empty one before it.
        bool wrap =
            columnCount_ > 0 ? inLine >= columnCount_ : inLine > 0 && cx + o.width() > viewW;
        if (wrap) {
          cx = 0;
          cy += lineSize + lg;
          lineSize = 0;
          inLine = 0;
        }
        o.SetPosition(cx, cy);
        cx += o.width() + cg;
        lineSize = std::max(lineSize, o.height());
        ++inLine;
        break;
      }
      case ListLayoutType::FlowVertical: {
        bool wrap =
            columnCount_ > 0 ? inLine >= columnCount_ : inLine > 0 && cy + o.height() > viewH;
        if (wrap) {
          cy = 0;
          cx += lineSize + cg;
          lineSize = 0;
          inLine = 0;
        }
        o.SetPosition(cx, cy);
        cy += o.height() + lg;
        lineSize = std::max(lineSize, o.width());
        ++inLine;
        break;
      }
    }
  }
  layoutDirty_ = false;
  layingOut_ = false;
}

void GList::HandleDispose() {
  GComponent::HandleDispose();
  // Pooled items are no longer children, so disposing of the children does not reach them.
  for (auto& item : pool_) item->Dispose();
  pool_.clear();
}

void GList::Setup(const nlohmann::json& d) {
  GComponent::Setup(d);
  using namespace json_fields;
  if (Has(d, "layout")) {
    auto l = ParseListLayout(String(d, "layout"));
    if (!l)
      throw PackageError("field 'layout' must be column, row, flowHorizontal or flowVertical");
    layout_ = *l;
  }
  if (Has(d, "selectionMode")) {
    auto m = ParseSelectionMode(String(d, "selectionMode"));
    if (!m)
      throw PackageError(
          "field 'selectionMode' must be single, multiple, multipleSingleClick or none");
    selectionMode = *m;
  }
  // The fields are assigned directly, not through the setters, so no layout runs until all are
  // read. An absent one keeps its present value, and a negative column count becomes 0.
  columnCount_ = std::max(0, Integer(d, "columnCount", columnCount_));
  columnGap_ = Integer(d, "columnGap", columnGap_);
  lineGap_ = Integer(d, "lineGap", lineGap_);
  if (Has(d, "defaultItem")) defaultItem = String(d, "defaultItem");
  layoutDirty_ = true;
}

}  // namespace gh::ui
