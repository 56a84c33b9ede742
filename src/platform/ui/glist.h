#pragma once
// A list: a component that lays its children out in a column, a row, or
// rows (or columns) that flow, with gaps, and keeps a selection of button
// children.
//
// Layout is lazy: changes mark the list and it lays out once, when
// EnsureBoundsCorrect runs (the toolkit runs it each frame, before drawing
// and hit testing; reading positions right after a change calls it first).
// Setting numItems fills the list from its item renderer at once and lays
// it out.
//
// columnCount: items per row of FlowHorizontal (per column of
// FlowVertical); 0 fits as many as the list's width (height) allows.
#include <string>
#include <vector>

#include "platform/lua/callback.h"
#include "platform/ui/gcomponent.h"

namespace gh::ui {

class GButton;

using ListItemRenderer = Callback<void(int, GObject*)>;

class GList : public GComponent {
 public:
  GList();

  ListLayoutType layout() const { return layout_; }
  void SetLayout(ListLayoutType layout);
  int columnCount() const { return columnCount_; }
  void SetColumnCount(int count);
  int columnGap() const { return columnGap_; }
  void SetColumnGap(int gap);
  int lineGap() const { return lineGap_; }
  void SetLineGap(int gap);
  ListSelectionMode selectionMode = ListSelectionMode::Single;

  // Item URL for items made by numItems and AddItemFromPool.
  std::string defaultItem;
  // Called for each item index (with the item) when numItems is set.
  ListItemRenderer itemRenderer;
  int numItems() const { return numChildren(); }
  // Makes (or takes from the pool) and removes items to have `count`,
  // renders each through itemRenderer and lays the list out.
  void SetNumItems(int count);
  GObject& AddItemFromPool(std::string_view url = {});
  // Items removed to the pool are reused by the next AddItemFromPool.
  void RemoveChildToPool(GObject& child);
  void RemoveChildrenToPool(int begin = 0, int end = -1);

  // Selection: indexes of selected button children, in child order.
  int selectedIndex() const;
  void SetSelectedIndex(int index);
  std::vector<int> GetSelection() const;
  // With scrollItToView the list would bring the item into view (lists do
  // not scroll in this model, so it only selects).
  void AddSelection(int index, bool scrollItToView = false);
  void RemoveSelection(int index);
  void ClearSelection();
  void SelectAll();

  // Index of the child at a point in toolkit coordinates, or −1.
  int ChildIndexAt(Vec2 globalPoint);

  EventListener& onClickItem() { return Listener(EventType::ClickItem); }

  void EnsureBoundsCorrect() override;
  void SetBoundsChangedFlag() { layoutDirty_ = true; }
  void OnChildClicked(GObject& child, const EventContextPtr& context) override;
  void Setup(const nlohmann::json& description) override;

 protected:
  void OnChildrenChanged() override { layoutDirty_ = true; }
  void HandleSizeChanged() override { layoutDirty_ = true; }
  void HandleDispose() override;

 private:
  void Layout();
  GButton* ButtonAt(int index) const;

  ListLayoutType layout_ = ListLayoutType::SingleColumn;
  int columnCount_ = 0;
  int columnGap_ = 0;
  int lineGap_ = 0;
  bool layoutDirty_ = false;
  bool layingOut_ = false;
  int lastSelected_ = -1;
  std::vector<std::unique_ptr<GObject>> pool_;
};

}  // namespace gh::ui
