#pragma once
// Tweens driven by the world's frame: moves, local moves, rotations, scales,
// value tweens, delayed calls and sequences, with easing, delays, loops and
// completion callbacks.
//
//   auto t = world.tweens().Move(ball.transform(), {0, 0, 5}, 0.5f);
//   t.SetEase(Ease::OutQuad).OnComplete([] { ... });
//   world.tweens().Kill(&ball.transform());   // kill by target
//
// Start values are taken when a tween starts (after its delay). A tween on a
// destroyed object is dropped without touching it. Handles are ids that are
// never reused: using a finished tween's handle is a harmless no-op.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/object.h"
#include "platform/math/math.h"
#include "platform/tween/ease.h"

namespace gh {

class Transform;
struct Time;
class TweenManager;

enum class LoopType { Restart, Yoyo };
// A path through its waypoints: straight segments, or a Catmull-Rom curve.
enum class PathType { Linear, CatmullRom };
// How a path tween turns its object: not at all, or to face along the path
// in 3D, about y (a top-down view) or about z (a side view, +x forward).
enum class PathMode { Ignore, Full3D, TopDown2D, Sidescroller2D };
// How Rotate reaches its angles: the shortest rotation; the Euler angles
// themselves (turns beyond 360 degrees as asked); or the angles added to the
// start rotation about the world or the local axes.
enum class RotateMode { Fast, FastBeyond360, WorldAxisAdd, LocalAxisAdd };

class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(TweenManager* manager, std::uint64_t id) : manager_(manager), id_(id) {}

  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetDelay(float seconds);
  // loops < 0 repeats for ever.
  TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Runs on real (unscaled) time when true.
  TweenHandle& SetUpdate(bool ignoreTimeScale);
  TweenHandle& SetTarget(const void* target);
  TweenHandle& OnComplete(std::function<void()> callback);
  TweenHandle& OnUpdate(std::function<void()> callback);

  // Kills the tween; with `complete` it first jumps to its end (and completes).
  bool Kill(bool complete = false);
  bool IsActive() const;
  float Duration() const;
  std::uint64_t id() const { return id_; }
  bool valid() const { return id_ != 0; }

 private:
  TweenManager* manager_ = nullptr;
  std::uint64_t id_ = 0;
};

// A sequence is a tween too: its own delay, loops, ease and callbacks.
class SequenceHandle : public TweenHandle {
 public:
  SequenceHandle(TweenManager* manager, std::uint64_t id)
      : TweenHandle(manager, id), manager_(manager) {}
  // At the end of the sequence so far.
  SequenceHandle& Append(TweenHandle tween);
  // Together with the last appended item.
  SequenceHandle& Join(TweenHandle tween);
  SequenceHandle& Insert(float at, TweenHandle tween);
  SequenceHandle& AppendInterval(float seconds);
  SequenceHandle& AppendCallback(std::function<void()> callback);
  SequenceHandle& InsertCallback(float at, std::function<void()> callback);
  TweenHandle& tween() { return *this; }

 private:
  TweenManager* manager_;
};

class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  TweenHandle Move(Transform& transform, const Vec3& to, float duration);
  TweenHandle LocalMove(Transform& transform, const Vec3& to, float duration);
  // To world Euler angles, along the shortest rotation.
  TweenHandle Rotate(Transform& transform, const Vec3& toEuler, float duration,
                     RotateMode mode = RotateMode::Fast);
  TweenHandle LocalRotate(Transform& transform, const Vec3& toEuler, float duration);
  TweenHandle Scale(Transform& transform, const Vec3& to, float duration);
  // Through `waypoints` from where the object is when the tween starts, at
  // an even speed along the path's chords.
  TweenHandle Path(Transform& transform, std::vector<Vec3> waypoints, float duration,
                   PathType type = PathType::Linear, PathMode mode = PathMode::Ignore);
  TweenHandle Value(float from, float to, float duration, std::function<void(float)> setter);
  TweenHandle Value(const Vec3& from, const Vec3& to, float duration,
                    std::function<void(const Vec3&)> setter);
  // A getter/setter tween: the start value is read when the tween starts.
  TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float to,
                 float duration);
  TweenHandle DelayedCall(float seconds, std::function<void()> callback);
  SequenceHandle Sequence();

  // Kills every tween whose target is `target`; returns how many.
  int Kill(const void* target, bool complete = false);
  // Whether a tween of that target is running (or waiting for its delay).
  bool IsTweening(const void* target) const;
  void KillAll(bool complete = false);
  size_t Count() const;

  void Tick(const Time& time);

  struct Tween;

 private:
  friend class TweenHandle;
  friend class SequenceHandle;
  Tween* Find(std::uint64_t id) const;
  TweenHandle Add(std::unique_ptr<Tween> tween);
  TweenHandle TransformTween(Transform& transform, float duration,
                             std::function<std::function<void(float)>(Transform&)> makeApply);
  void Complete(Tween& tween);
  bool Advance(Tween& tween, float dt);  // false when finished
  void Place(Tween& tween, float localTime);
  void Compact();

  std::vector<std::unique_ptr<Tween>> tweens_;
  std::uint64_t nextId_ = 0;
  int depth_ = 0;
};

}  // namespace gh
