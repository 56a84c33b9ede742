/*
 * Owns the toolkit's shared state and does its per-frame work. Objects arrive through Hold,
 * DeferDelete and Track; a routine started in the constructor calls Update each frame, which
 * deletes deferred objects, corrects the root's bounds, then updates filters and reports
 * paintings.
 */
#include "platform/ui/toolkit.h"

#include <algorithm>

#include "platform/engine/world.h"
#include "platform/ui/display_object.h"
#include "platform/ui/filter.h"
#include "platform/ui/groot.h"

namespace gh::ui {

namespace {
Toolkit* instance = nullptr;
}

Toolkit::Toolkit(World& world)
    : world_(world), packages_(factory_), measurer_(std::make_unique<TextMeasurer>()) {
  // Set before the root is made, since toolkit objects use Instance(). A second toolkit does not
  // replace a living first one.
  if (!instance) instance = this;
  root_ = std::make_unique<GRoot>();
  const ScreenInfo& screen = world.application().screen;
  root_->SetSize(static_cast<float>(screen.width), static_cast<float>(screen.height));
  world_.routines().Start(UpdateEachFrame(), this);
}

Toolkit::~Toolkit() {
  // The routine stops first so that no Update runs during teardown. Destroying held objects or the
  // root can defer more deletions, hence the second graveyard clear.
  world_.routines().StopAll(this);
  graveyard_.clear();
  held_.clear();
  root_.reset();
  graveyard_.clear();
  // Display objects that outlive the toolkit must not keep a pointer to it.
  for (DisplayObject* d : tracked_) d->tracker_ = nullptr;
  tracked_.clear();
  if (instance == this) instance = nullptr;
}

Toolkit* Toolkit::Instance() {
  return instance;
}

TweenManager& Toolkit::tweens() const {
  return world_.tweens();
}

void Toolkit::SetMeasurer(std::unique_ptr<TextMeasurer> measurer) {
  measurer_ = measurer ? std::move(measurer) : std::make_unique<TextMeasurer>();
}

GObject& Toolkit::Hold(std::unique_ptr<GObject> object) {
  if (!object) throw std::invalid_argument("Hold: no object");
  object->heldByToolkit_ = true;
  held_.push_back(std::move(object));
  return *held_.back();
}

std::unique_ptr<GObject> Toolkit::Release(GObject& object) {
  auto it =
      std::find_if(held_.begin(), held_.end(), [&](const auto& o) { return o.get() == &object; });
  if (it == held_.end()) return nullptr;
  // Ownership moves out before the erase, which would otherwise delete the object.
  auto owned = std::move(*it);
  held_.erase(it);
  owned->heldByToolkit_ = false;
  return owned;
}

void Toolkit::DeferDelete(std::unique_ptr<GObject> object) {
  graveyard_.push_back(std::move(object));
}

void Toolkit::Track(DisplayObject& display) {
  tracked_.push_back(&display);
}

void Toolkit::Untrack(DisplayObject& display) {
  auto it = std::find(tracked_.begin(), tracked_.end(), &display);
  if (it != tracked_.end()) tracked_.erase(it);
}

namespace {
bool OnStage(const DisplayObject& d) {
  const DisplayObject* top = &d;
  while (top->parent()) top = top->parent();
  return top->owner() && top->owner()->type() == ObjectType::Root;
}
}  // namespace

void Toolkit::Update() {
  // Deleting may run destructors that dispose more: swap until empty.
  while (!graveyard_.empty()) {
    // Deletions deferred during the clear land in the emptied member, not in the vector being
    // destroyed.
    auto dead = std::move(graveyard_);
    graveyard_.clear();
    dead.clear();
  }
  root_->EnsureBoundsCorrect();
  if (tracked_.empty()) return;
  // A filter update or paint notification may untrack objects, so the loop walks a copy and skips
  // pointers no longer in tracked_ without dereferencing them.
  std::vector<DisplayObject*> tracked = tracked_;
  for (DisplayObject* d : tracked) {
    if (std::find(tracked_.begin(), tracked_.end(), d) == tracked_.end()) continue;
    if (const auto& filter = d->filter()) filter->Update();
    if (!externalPainter && d->paintingMode() && OnStage(*d)) d->NotifyPainted();
  }
}

Routine Toolkit::UpdateEachFrame() {
  for (;;) {
    // Waits before the first Update, so starting the routine in the constructor does no frame work
    // yet.
    co_await NextFrame{};
    Update();
  }
}

}  // namespace gh::ui
