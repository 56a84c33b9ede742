/*
 * Plays timed changes frame by frame. Each factory method builds a Tween record, which Add stores
 * under a new id; handles keep that id and look the record up through Find when they act on it.
 * Tick feeds frame time to Advance, which deals with delay and loops; Place puts the tween at a
 * moment within its loop, and Complete takes it to the end and runs its callback. A sequence's
 * children sit in the same vector, but their parent's Place drives them. Killing sets a flag, and
 * Compact erases once no loop holds a tween.
 */
#include "platform/tween/tween_manager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace gh {

// Held by unique_ptr, so its address stays the same while tweens_ grows; the onStart closures rely
// on this when they keep a raw pointer to their own record.
struct TweenManager::Tween {
  std::uint64_t id = 0;
  // Compared as an address and not dereferenced here, so any pointer can serve as a key for
  // killing.
  const void* target = nullptr;
  // Empty for value tweens, delayed calls and sequences, which Place then treats as alive.
  std::function<bool()> alive;       // false once the tweened object is gone
  std::function<void()> onStart;     // takes start values
  // Stays empty until onStart builds it in transform and To tweens; delayed calls and sequences
  // have none.
  std::function<void(float)> apply;  // eased progress 0..1
  std::function<void()> onComplete;
  std::function<void()> onUpdate;
  float duration = 0;
  float delay = 0;
  float delayElapsed = 0;
  float elapsed = 0;  // within the current loop
  int loops = 1;
  // Finished loops before the current one; an odd number makes a Yoyo tween run backwards.
  int loopsDone = 0;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool ignoreTimeScale = false;
  bool started = false;
  bool killed = false;
  bool completed = false;
  bool nested = false;  // owned by a sequence
  // Sequences.
  struct Item {
    float at;
    // An id instead of a pointer: once a child is killed on its own, Find returns null and the
    // item does nothing. 0 marks a callback item.
    std::uint64_t child = 0;
    std::function<void()> callback;
    // Keeps a callback to one run per loop, as Place passes the item again on later frames.
    bool fired = false;
  };
  bool isSequence = false;
  std::vector<Item> items;
  // Where Join puts its tween. Insert moves it; intervals and callbacks leave it alone.
  float lastItemStart = 0;
};

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto* t = manager_ ? manager_->Find(id_) : nullptr) t->ease = ease;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (auto* t = manager_ ? manager_->Find(id_) : nullptr) t->delay = std::max(0.0f, seconds);
  return *this;
}
// Zero is stored as 1, a single play. A negative count is kept, and Advance then never sees a last
// loop.
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
  if (auto* t = manager_ ? manager_->Find(id_) : nullptr)
    t->loops = loops == 0 ? 1 : loops, t->loopType = type;
  return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool ignoreTimeScale) {
  if (auto* t = manager_ ? manager_->Find(id_) : nullptr) t->ignoreTimeScale = ignoreTimeScale;
  return *this;
}
TweenHandle& TweenHandle::SetTarget(const void* target) {
  if (auto* t = manager_ ? manager_->Find(id_) : nullptr) t->target = target;
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  if (auto* t = manager_ ? manager_->Find(id_) : nullptr) t->onComplete = std::move(callback);
  return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> callback) {
  if (auto* t = manager_ ? manager_->Find(id_) : nullptr) t->onUpdate = std::move(callback);
  return *this;
}
bool TweenHandle::Kill(bool complete) {
  // Locals: the completion callback may reassign this very handle.
  TweenManager* manager = manager_;
  std::uint64_t id = id_;
  auto* t = manager ? manager->Find(id) : nullptr;
  if (!t) return false;
  if (complete) manager->Complete(*t);
  // The completion callback may kill this tween, and Compact may then erase it, so t is looked up
  // again by id before it is written to.
  if ((t = manager->Find(id))) t->killed = true;
  manager->Compact();
  return true;
}
bool TweenHandle::IsActive() const {
  return manager_ && manager_->Find(id_) != nullptr;
}
float TweenHandle::Duration() const {
  auto* t = manager_ ? manager_->Find(id_) : nullptr;
  return t ? t->duration : 0.0f;
}

// Hands the tween over to the sequence: Tick skips it from now on. The sequence's length is worked
// out here, once per call, so the child's delay and loops must be set beforehand. A child at 1
// with delay 0.5, duration 2 and 3 loops ends at 1 + 0.5 + 6 = 7.5; endless loops count as one.
SequenceHandle& SequenceHandle::Insert(float at, TweenHandle tween) {
  auto* seq = manager_->Find(id());
  auto* child = manager_->Find(tween.id());
  if (!seq || !child || child == seq) return *this;
  child->nested = true;
  seq->items.push_back({at, child->id, nullptr});
  seq->lastItemStart = at;
  seq->duration =
      std::max(seq->duration, at + child->delay + child->duration * std::max(1, child->loops));
  return *this;
}
SequenceHandle& SequenceHandle::Append(TweenHandle tween) {
  auto* seq = manager_->Find(id());
  return seq ? Insert(seq->duration, tween) : *this;
}
// With A of 2 seconds and then B of 1 second appended, B starts at 2; joining C of 3 seconds
// starts it at 2 as well and stretches the sequence from 3 to 5.
SequenceHandle& SequenceHandle::Join(TweenHandle tween) {
  auto* seq = manager_->Find(id());
  return seq ? Insert(seq->lastItemStart, tween) : *this;
}
SequenceHandle& SequenceHandle::AppendInterval(float seconds) {
  if (auto* seq = manager_->Find(id())) seq->duration += std::max(0.0f, seconds);
  return *this;
}
SequenceHandle& SequenceHandle::InsertCallback(float at, std::function<void()> callback) {
  if (auto* seq = manager_->Find(id())) {
    seq->items.push_back({at, 0, std::move(callback)});
    // Stretching the length up to the callback lets the final Place at t.duration reach it.
    seq->duration = std::max(seq->duration, at);
  }
  return *this;
}
SequenceHandle& SequenceHandle::AppendCallback(std::function<void()> callback) {
  auto* seq = manager_->Find(id());
  return seq ? InsertCallback(seq->duration, std::move(callback)) : *this;
}

// Both are defined here because destroying a unique_ptr<Tween> needs the full Tween type, which
// the header only declares.
TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

// A killed tween counts as absent even while it still waits for Compact, so handles stop working
// at the moment of the kill.
TweenManager::Tween* TweenManager::Find(std::uint64_t id) const {
  if (id == 0) return nullptr;
  for (const auto& t : tweens_)
    if (t->id == id && !t->killed) return t.get();
  return nullptr;
}

TweenHandle TweenManager::Add(std::unique_ptr<Tween> tween) {
  // Incrementing first makes 1 the lowest id and leaves 0 free for empty handles.
  tween->id = ++nextId_;
  std::uint64_t id = tween->id;
  tweens_.push_back(std::move(tween));
  return TweenHandle(this, id);
}

// Works in two stages: makeApply runs when the tween starts, reads the start value and returns the
// function that is then called with eased progress. The closures use the transform by reference,
// which holds only because Place asks alive about the owning object first.
TweenHandle TweenManager::TransformTween(
    Transform& transform, float duration,
    std::function<std::function<void(float)>(Transform&)> makeApply) {
  auto tween = std::make_unique<Tween>();
  ObjectRef<GameObject> owner(transform.gameObject());
  Transform* raw = &transform;
  tween->target = raw;
  tween->duration = std::max(0.0f, duration);
  tween->alive = [owner] { return static_cast<bool>(owner); };
  Tween* t = tween.get();
  tween->onStart = [t, raw, makeApply] { t->apply = makeApply(*raw); };
  return Add(std::move(tween));
}

TweenHandle TweenManager::Move(Transform& transform, const Vec3& to, float duration) {
  return TransformTween(transform, duration, [to](Transform& tr) {
    // Read at the start, so a move placed later in a sequence sets off from wherever the earlier
    // ones left the object.
    Vec3 from = tr.position();
    return [&tr, from, to](float e) { tr.SetPosition(from + (to - from) * e); };
  });
}

TweenHandle TweenManager::LocalMove(Transform& transform, const Vec3& to, float duration) {
  return TransformTween(transform, duration, [to](Transform& tr) {
    Vec3 from = tr.localPosition();
    return [&tr, from, to](float e) { tr.SetLocalPosition(from + (to - from) * e); };
  });
}

TweenHandle TweenManager::Rotate(Transform& transform, const Vec3& toEuler, float duration,
                                 RotateMode mode) {
  // The lambdas below have different types, so the return type is spelled out as std::function.
  return TransformTween(
      transform, duration, [toEuler, mode](Transform& tr) -> std::function<void(float)> {
        const Quat from = tr.rotation();
        switch (mode) {
          case RotateMode::FastBeyond360: {
            // Blends the angles as plain numbers: going from 0 to 720 about one axis makes two
            // full turns, where a slerp would see equal rotations and stand still.
            const Vec3 fromEuler = tr.eulerAngles();
            return [&tr, fromEuler, toEuler](float e) {
              tr.SetEulerAngles(fromEuler + (toEuler - fromEuler) * e);
            };
          }
          // Multiplying the growing turn on the left applies it about the world axes; LocalAxisAdd
          // multiplies on the right, for the object's own axes. At e = 0 both give the start
          // rotation.
          case RotateMode::WorldAxisAdd:
            return
                [&tr, from, toEuler](float e) { tr.SetRotation(math::Euler(toEuler * e) * from); };
          case RotateMode::LocalAxisAdd:
            return
                [&tr, from, toEuler](float e) { tr.SetRotation(from * math::Euler(toEuler * e)); };
          case RotateMode::Fast:
            break;
        }
        const Quat to = math::Euler(toEuler);
        // slerp takes the shorter way round: from 350 to 10 degrees about one axis it turns by 20,
        // not 340.
        return [&tr, from, to](float e) { tr.SetRotation(glm::slerp(from, to, e)); };
      });
}

TweenHandle TweenManager::LocalRotate(Transform& transform, const Vec3& toEuler, float duration) {
  return TransformTween(transform, duration, [toEuler](Transform& tr) {
    Quat from = tr.localRotation();
    Quat to = math::Euler(toEuler);
    return [&tr, from, to](float e) { tr.SetLocalRotation(glm::slerp(from, to, e)); };
  });
}

TweenHandle TweenManager::Scale(Transform& transform, const Vec3& to, float duration) {
  return TransformTween(transform, duration, [to](Transform& tr) {
    Vec3 from = tr.localScale();
    return [&tr, from, to](float e) { tr.SetLocalScale(from + (to - from) * e); };
  });
}

namespace {

// The waypoints of a path and where each begins along it (0..1 by chord length).
struct PathShape {
  std::vector<Vec3> points;
  std::vector<float> at;
  PathType type;

  // The size is taken from the member points, since p has been moved from by then; this needs
  // points to be declared before at. Segments of length 1 and 3 give at = 0, 0.25, 1.
  PathShape(std::vector<Vec3> p, PathType t) : points(std::move(p)), at(points.size()), type(t) {
    float total = 0;
    for (size_t i = 1; i < points.size(); ++i)
      at[i] = total += glm::length(points[i] - points[i - 1]);
    // When all points coincide the total is 0, so they are spaced evenly instead of dividing by
    // it. A single point skips the loop and its size - 1 divisor.
    for (size_t i = 1; i < points.size(); ++i)
      at[i] = total > 0 ? at[i] / total : static_cast<float>(i) / (points.size() - 1);
  }

  // Needs at least one point. Progress is clamped, so an ease that overshoots stops at the path's
  // ends.
  Vec3 Point(float progress) const {
    const float e = math::Clamp01(progress);
    const size_t n = points.size();
    if (n == 1) return points[0];
    // Finds the segment holding e and stops at the last one, so i + 1 stays in range. With at = 0,
    // 0.25, 1 and e = 0.5, i becomes 1 and t is 0.25 / 0.75, a third of the way.
    size_t i = 0;
    while (i + 2 < n && e > at[i + 1]) ++i;
    const float span = at[i + 1] - at[i];
    // Repeated waypoints give a segment of zero length, which resolves to its end point.
    const float t = span > 0 ? (e - at[i]) / span : 1.0f;
    const Vec3& p1 = points[i];
    const Vec3& p2 = points[i + 1];
    if (type == PathType::Linear) return p1 + (p2 - p1) * t;
    // The curve needs a neighbour on either side; at the path's ends the end point stands in for
    // the missing one.
    const Vec3& p0 = points[i > 0 ? i - 1 : i];
    const Vec3& p3 = points[i + 2 < n ? i + 2 : i + 1];
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
  }
};

// A direction too short to normalize leaves the rotation as it was, for example where waypoints
// coincide.
void FaceAlong(Transform& tr, const Vec3& direction, PathMode mode) {
  if (glm::length(direction) < math::kEpsilon) return;
  switch (mode) {
    case PathMode::Full3D:
      tr.SetRotation(math::LookRotation(glm::normalize(direction)));
      break;
    case PathMode::TopDown2D:
      // The angle is measured from +z, so moving along +x gives 90 degrees.
      tr.SetEulerAngles({0, std::atan2(direction.x, direction.z) * math::kRad2Deg, 0});
      break;
    case PathMode::Sidescroller2D:
      tr.SetEulerAngles({0, 0, std::atan2(direction.y, direction.x) * math::kRad2Deg});
      break;
    case PathMode::Ignore:
      break;
  }
}

}  // namespace

TweenHandle TweenManager::Path(Transform& transform, std::vector<Vec3> waypoints, float duration,
                               PathType type, PathMode mode) {
  return TransformTween(
      transform, duration, [waypoints = std::move(waypoints), type, mode](Transform& tr) {
        // The object's own position becomes the first point, so one waypoint already makes a
        // segment, and an empty list keeps the object in place.
        std::vector<Vec3> points{tr.position()};
        points.insert(points.end(), waypoints.begin(), waypoints.end());
        // Shared, so that copies of the returned function do not copy the point lists.
        auto shape = std::make_shared<PathShape>(std::move(points), type);
        return [&tr, shape, mode](float e) {
          const Vec3 p = shape->Point(e);
          if (mode != PathMode::Ignore) {
            // The tangent from points just behind and ahead (one-sided at the ends).
            constexpr float kLook = 0.005f;
            const float c = math::Clamp01(e);
            FaceAlong(
                tr,
                shape->Point(std::min(1.0f, c + kLook)) - shape->Point(std::max(0.0f, c - kLook)),
                mode);
          }
          tr.SetPosition(p);
        };
      });
}

// With no onStart and no alive, apply is ready at once. Its target is null until SetTarget, so
// Kill by target does not find it before that.
TweenHandle TweenManager::Value(float from, float to, float duration,
                                std::function<void(float)> setter) {
  auto tween = std::make_unique<Tween>();
  tween->duration = std::max(0.0f, duration);
  tween->apply = [from, to, setter = std::move(setter)](float e) {
    setter(from + (to - from) * e);
  };
  return Add(std::move(tween));
}

TweenHandle TweenManager::Value(const Vec3& from, const Vec3& to, float duration,
                                std::function<void(const Vec3&)> setter) {
  auto tween = std::make_unique<Tween>();
  tween->duration = std::max(0.0f, duration);
  tween->apply = [from, to, setter = std::move(setter)](float e) {
    setter(from + (to - from) * e);
  };
  return Add(std::move(tween));
}

TweenHandle TweenManager::To(std::function<float()> getter, std::function<void(float)> setter,
                             float to, float duration) {
  auto tween = std::make_unique<Tween>();
  tween->duration = std::max(0.0f, duration);
  Tween* t = tween.get();
  // The getter runs once, at the start; later loops reuse the same start value.
  tween->onStart = [t, getter = std::move(getter), setter = std::move(setter), to] {
    float from = getter();
    t->apply = [setter, from, to](float e) { setter(from + (to - from) * e); };
  };
  return Add(std::move(tween));
}

// The wait is the tween's duration, and the callback is its onComplete. Calling OnComplete on the
// returned handle therefore replaces the callback, and killing with completion runs it early.
TweenHandle TweenManager::DelayedCall(float seconds, std::function<void()> callback) {
  auto tween = std::make_unique<Tween>();
  tween->duration = std::max(0.0f, seconds);
  tween->ease = Ease::Linear;
  tween->onComplete = std::move(callback);
  return Add(std::move(tween));
}

// Starts with length 0 and grows with each item. Fill it before the next Tick, which would finish
// an empty, undelayed sequence.
SequenceHandle TweenManager::Sequence() {
  auto tween = std::make_unique<Tween>();
  tween->isSequence = true;
  tween->ease = Ease::Linear;
  TweenHandle h = Add(std::move(tween));
  return SequenceHandle(this, h.id());
}

// Puts a tween at localTime within its current loop. The alive test comes first, so neither
// onStart nor apply reaches an object that is gone.
void TweenManager::Place(Tween& t, float localTime) {
  if (t.alive && !t.alive()) {
    t.killed = true;
    return;
  }
  if (!t.started) {
    // Stays true across loops, so start values are taken once and each repeat covers the same
    // range.
    t.started = true;
    if (t.onStart) t.onStart();
  }
  if (t.isSequence) {
    for (auto& item : t.items) {
      // The small tolerance lets rounded sums of frame times still reach an item due at that
      // moment.
      if (localTime + 1e-6f < item.at) continue;
      if (item.callback) {
        if (!item.fired) {
          item.fired = true;
          item.callback();
        }
        continue;
      }
      if (Tween* child = Find(item.child)) {
        float childTime = localTime - item.at;
        if (childTime < child->delay) continue;
        if (!child->completed) {
          // Passes only the part the child has not played yet, so it stays locked to the
          // sequence's clock. For a child at 1 with delay 0.5, sequence time 2.5 means 1.0 of its
          // own time; if it has played 0.6, it advances by 0.4.
          if (!Advance(*child, childTime - child->delay -
                                   (child->elapsed + child->duration * child->loopsDone)))
            child->completed = true;
        }
      }
    }
    return;
  }
  // A zero duration jumps straight to the end instead of dividing by it.
  float progress = t.duration > 0 ? std::min(1.0f, localTime / t.duration) : 1.0f;
  // Flipped before easing, so the way back retraces the same curve: a quarter into an odd loop
  // gives 0.75.
  if (t.loopType == LoopType::Yoyo && (t.loopsDone % 2) == 1) progress = 1 - progress;
  if (t.apply) t.apply(EvaluateEase(t.ease, progress));
  if (t.onUpdate) t.onUpdate();
}

void TweenManager::Complete(Tween& t) {
  // The flag is set before the callback runs, so a callback that completes the same tween again
  // returns here and onComplete is not repeated.
  if (t.completed || t.killed) return;
  if (t.isSequence) {
    // Placing at the full length fires callbacks still due and brings children forward; the loop
    // then finishes those still incomplete, such as endless ones.
    Place(t, t.duration);
    for (auto& item : t.items)
      if (Tween* child = Find(item.child)) Complete(*child);
  } else {
    if (!t.started) Place(t, 0);
    // The end of the current loop: for Yoyo with an odd loopsDone, that is the start value.
    if (!t.killed) Place(t, t.duration);
  }
  t.completed = true;
  if (t.onComplete) {
    // Runs a copy, since the callback may replace onComplete or get the tween erased while it is
    // still executing.
    auto callback = t.onComplete;
    callback();
  }
}

// Advances a tween by dt of its own (post-delay) time; false when it finished.
bool TweenManager::Advance(Tween& t, float dt) {
  if (t.killed) return false;
  // A nested tween skips this, because its parent's Place has already subtracted the delay.
  if (t.delayElapsed < t.delay && !t.nested) {
    t.delayElapsed += dt;
    if (t.delayElapsed < t.delay) return true;
    // Time left over from the delay goes into the tween: with a delay of 1, 0.9 waited and a frame
    // of 0.3, it starts 0.2 in.
    dt = t.delayElapsed - t.delay;
  }
  t.elapsed += dt;
  while (true) {
    if (t.elapsed + 1e-6f < t.duration) {
      Place(t, t.elapsed);
      return !t.killed;
    }
    bool lastLoop = t.loops >= 0 && t.loopsDone + 1 >= t.loops;
    if (lastLoop) {
      Complete(t);
      return false;
    }
    // A long frame may cross several loops, and each end is still placed. With duration 1, elapsed
    // 2.5 and 4 loops, two ends are placed and the third loop continues at 0.5.
    Place(t, t.duration);
    if (t.killed) return false;
    t.elapsed -= t.duration;
    ++t.loopsDone;
    // Rewinds the items for the next loop, so callbacks fire again and children play from zero.
    // Their started flag is kept, and with it their first start values.
    if (t.isSequence)
      for (auto& item : t.items) {
        item.fired = false;
        if (Tween* child = Find(item.child))
          child->completed = false, child->elapsed = 0, child->loopsDone = 0;
      }
    if (t.duration <= 0) {  // an endless zero-length loop would never end
      Complete(t);
      return false;
    }
  }
}

void TweenManager::Tick(const Time& time) {
  // While depth_ is above zero Compact does nothing, so a callback may kill tweens without freeing
  // the one in use here.
  ++depth_;
  // The count is fixed up front, so tweens added by callbacks wait for the next Tick. Indexing
  // stays valid when such an addition reallocates the vector.
  size_t count = tweens_.size();
  for (size_t i = 0; i < count && i < tweens_.size(); ++i) {
    Tween* t = tweens_[i].get();
    if (t->killed || t->nested || t->completed) continue;
    float dt = t->ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime;
    if (!Advance(*t, dt)) {
      t->killed = true;
      // Nothing else drives a finished sequence's children, so they are removed along with it.
      for (auto& item : t->items)
        if (Tween* child = Find(item.child)) child->killed = true;
    }
  }
  --depth_;
  Compact();
}

int TweenManager::Kill(const void* target, bool complete) {
  // Tweens without a target hold null, so a null argument must not match them.
  if (!target) return 0;
  int killed = 0;
  ++depth_;  // a completion may kill tweens too: none is erased while the loop holds one
  // The size is read on each pass, so a tween that a completion callback adds for the same target
  // is killed too.
  for (size_t i = 0; i < tweens_.size(); ++i) {
    Tween* t = tweens_[i].get();
    if (t->killed || t->target != target) continue;
    if (complete) Complete(*t);
    t->killed = true;
    ++killed;
  }
  --depth_;
  Compact();
  return killed;
}

bool TweenManager::IsTweening(const void* target) const {
  if (!target) return false;
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [target](const auto& t) { return !t->killed && t->target == target; });
}

void TweenManager::KillAll(bool complete) {
  ++depth_;  // as in Kill
  // Tweens added by completion callbacks are reached as well, since the size is read anew on each
  // pass.
  for (size_t i = 0; i < tweens_.size(); ++i) {
    Tween* t = tweens_[i].get();
    if (t->killed) continue;
    if (complete && !t->nested) Complete(*t);
    t->killed = true;
  }
  --depth_;
  Compact();
}

// A sequence counts as one, whatever number of children it holds.
size_t TweenManager::Count() const {
  return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(),
                                           [](const auto& t) { return !t->killed && !t->nested; }));
}

// Survivors keep their order and their addresses, as only the unique_ptrs move within the vector.
void TweenManager::Compact() {
  if (depth_ > 0) return;
  tweens_.erase(
      std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->killed; }),
      tweens_.end());
}

}  // namespace gh
