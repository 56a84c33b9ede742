#pragma once
// The toolkit's context: its package registry, object factory, settings,
// root, text measurer and the frame work that keeps it running (deferred
// disposals, filter updates, offscreen paintings, list layouts).
//
// One toolkit runs per world; while it lives it is the named singleton
// Toolkit::Instance(), which the toolkit's objects and tweens use. Once per
// frame of its world (after Update, before tweens) it runs Update().
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/routine.h"
#include "platform/ui/object_factory.h"
#include "platform/ui/package_registry.h"
#include "platform/ui/text_measurer.h"
#include "platform/ui/ui_config.h"

namespace gh {
class World;
class TweenManager;
}  // namespace gh

namespace gh::ui {

class DisplayObject;
class GObject;
class GRoot;

class Toolkit {
 public:
  explicit Toolkit(World& world);
  ~Toolkit();
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  // The running toolkit, or null.
  static Toolkit* Instance();

  World& world() const { return world_; }
  TweenManager& tweens() const;
  PackageRegistry& packages() { return packages_; }
  ObjectFactory& factory() { return factory_; }
  UIConfig& config() { return config_; }
  GRoot& root() const { return *root_; }
  const TextMeasurer& measurer() const { return *measurer_; }
  void SetMeasurer(std::unique_ptr<TextMeasurer> measurer);

  // Keeps an object that belongs to no tree (one a script made) until it is
  // added to a component or disposed.
  GObject& Hold(std::unique_ptr<GObject> object);
  size_t heldCount() const { return held_.size(); }

  // Plays a "ui://" sound item (button clicks); none by default.
  std::function<void(const std::string& url, float volumeScale)> soundPlayer;

  // Set by a presentation layer that paints objects in painting mode itself
  // (and tells them with NotifyPainted); otherwise Update tells them.
  bool externalPainter = false;

  // Runs once per frame; tests may call it directly.
  void Update();

 private:
  friend class GObject;
  friend class GComponent;
  friend class DisplayObject;
  std::unique_ptr<GObject> Release(GObject& object);
  void DeferDelete(std::unique_ptr<GObject> object);
  void Track(DisplayObject& display);
  void Untrack(DisplayObject& display);
  Routine UpdateEachFrame();

  World& world_;
  ObjectFactory factory_;
  PackageRegistry packages_;
  UIConfig config_;
  std::unique_ptr<TextMeasurer> measurer_;
  std::vector<std::unique_ptr<GObject>> held_;
  std::vector<std::unique_ptr<GObject>> graveyard_;
  std::vector<DisplayObject*> tracked_;
  std::unique_ptr<GRoot> root_;
};

}  // namespace gh::ui
