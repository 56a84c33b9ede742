#pragma once
// Filters: effects applied to a display object, kept in its filter slot.
//
// A filter is given its target when it is put into a slot and loses it
// (Dispose) when the slot takes another filter or none. A disposed filter
// may be given a target again, so filters can be pooled. Update runs once
// per frame while the filter has a target.
#include <atomic>
#include <cstdint>

namespace gh::ui {

class DisplayObject;

class IFilter {
 public:
  virtual ~IFilter() = default;
  virtual DisplayObject* target() const = 0;
  virtual void SetTarget(DisplayObject* target) = 0;
  virtual void Update() = 0;
  virtual void Dispose() = 0;
};

// Blurs its target: the target is painted offscreen and each painting is
// blurred by `blurSize` (the renderer reads `blurSize` when it processes
// the painted texture; below 0.01 it leaves the texture as it is).
class BlurFilter : public IFilter {
 public:
  BlurFilter() = default;
  ~BlurFilter() override { Dispose(); }
  BlurFilter(const BlurFilter&) = delete;
  BlurFilter& operator=(const BlurFilter&) = delete;

  float blurSize = 1;

  DisplayObject* target() const override { return target_; }
  void SetTarget(DisplayObject* target) override;
  void Update() override {}
  void Dispose() override;

  // Paintings of the target seen while blurring was on (for tests and statistics).
  std::uint64_t blurredPaints() const { return blurredPaints_; }

 private:
  void OnPaint();

  DisplayObject* target_ = nullptr;
  std::uint64_t blurredPaints_ = 0;
};

}  // namespace gh::ui
