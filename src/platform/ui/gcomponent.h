#pragma once
// A component: an object with children (owned, in drawing order) and named
// transitions. Components built from a package item get their children and
// transitions from its description, then ConstructFromXML with the item's
// description, the hook where a subclass finds its named children.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/gobject.h"

namespace gh::ui {

class Transition;

class GComponent : public GObject {
 public:
  GComponent();
  ~GComponent() override;

  int numChildren() const { return static_cast<int>(children_.size()); }
  GObject* GetChildAt(int index) const;
  // The first child of that name, or null.
  GObject* GetChild(std::string_view name) const;
  // The first child of that name if it is a T, else null.
  template <class T>
  T* GetChild(std::string_view name) const {
    return dynamic_cast<T*>(GetChild(name));
  }
  int GetChildIndex(const GObject& child) const;
  void SetChildIndex(GObject& child, int index);

  GObject& AddChild(std::unique_ptr<GObject> child) {
    return AddChildAt(std::move(child), numChildren());
  }
  virtual GObject& AddChildAt(std::unique_ptr<GObject> child, int index);
  // Moves an object that a parent or the toolkit owns; std::logic_error for
  // an object that host code owns.
  GObject& AddChild(GObject& child) { return AddChildAt(child, numChildren()); }
  GObject& AddChildAt(GObject& child, int index);
  // Takes the child out of this component and hands it back.
  std::unique_ptr<GObject> RemoveChild(GObject& child);
  virtual std::unique_ptr<GObject> RemoveChildAt(int index);
  // Removes and disposes the children from `begin` to `end` (−1: the last).
  void RemoveChildren(int begin = 0, int end = -1);

  template <class T, class... A>
  T& Add(A&&... args) {
    return static_cast<T&>(AddChild(std::make_unique<T>(std::forward<A>(args)...)));
  }

  // Touches inside the component's bounds stop here even where no child is.
  bool opaque() const;
  void SetOpaque(bool opaque);
  // Children are clipped to the component's bounds.
  void SetClipChildren(bool clip);

  Transition* GetTransition(std::string_view name) const;
  Transition& AddTransition(std::unique_ptr<Transition> transition);
  const std::vector<std::unique_ptr<Transition>>& transitions() const { return transitions_; }

  // Called once the children of a package-built component exist, with the
  // item's description.
  virtual void ConstructFromXML(const nlohmann::json& description) { (void)description; }

  // A click that started at `child` (a direct child, or an object inside it)
  // is bubbling through this component.
  virtual void OnChildClicked(GObject& child, const EventContextPtr& context) {
    (void)child, (void)context;
  }

  void EnsureBoundsCorrect() override;
  void Setup(const nlohmann::json& description) override;
  GComponent* asCom() override { return this; }

 protected:
  std::unique_ptr<DisplayObject> CreateDisplayObject() override;
  void OnDisplayObjectCreated(DisplayObject& display) override;
  void HandleDispose() override;
  // A child was added, removed or resized: layouts mark themselves dirty.
  virtual void OnChildrenChanged() {}

  std::vector<std::unique_ptr<GObject>> children_;

 private:
  friend class GObject;
  std::unique_ptr<GObject> Detach(GObject& child);
  static void PropagateStage(GObject& object, bool onStage);

  std::vector<std::unique_ptr<Transition>> transitions_;
  bool opaque_ = false;
  bool clip_ = false;
};

}  // namespace gh::ui
