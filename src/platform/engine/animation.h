#pragma once
// The engine's animation components as scripts and templates drive them,
// advanced on the world's game time each frame (Update):
//
// - Animation plays clips: each clip has a state (time, speed, weight,
//   wrap mode); Play starts one, CrossFade and Blend fade weights, a clip
//   that plays once stops (and rewinds) at its end.
// - Animator runs a controller's states: the current state's time, a
//   cross-fade to a next one, and the parameters views read.
//
// They keep the timing and the weights; they move no bones (the host has no
// skinned meshes): views and behaviours read what they say.
//
//   gun.Animation:Play("fire")                 -- a template's "Animation" component
//   animator:SetTrigger("Open"); animator:CrossFade("Open", 0.25)
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/tracked_reference.h"

namespace gh {

class ComponentRegistry;

enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };
enum class PlayMode { StopSameLayer = 0, StopAll = 4 };

// Seconds a clip or state lasts when its template gives no length.
inline constexpr float kDefaultClipLength = 1.0f;

struct AnimationClip {
  std::string name;
  float length = kDefaultClipLength;
  float frameRate = 60;
  WrapMode wrapMode = WrapMode::Default;
};
using AnimationClipPtr = std::shared_ptr<AnimationClip>;

class AnimationState : public TrackedReference {
 public:
  AnimationState(std::string name, AnimationClipPtr clip, WrapMode wrapMode);

  const std::string& name() const { return name_; }
  const AnimationClipPtr& clip() const { return clip_; }
  // The clip's length; 0 while a script has set it negative or not finite.
  float length() const;
  // time / length (0 for a clip without length).
  float normalizedTime() const;
  void SetNormalizedTime(float t) { time = t * length(); }

  float time = 0;
  float speed = 1;
  float weight = 0;
  bool enabled = false;
  int layer = 0;
  WrapMode wrapMode;

 private:
  friend class Animation;
  std::string name_;
  AnimationClipPtr clip_;
  // A fade in progress: the weight moves to fadeTarget_ at fadeRate_ per second.
  float fadeTarget_ = 0;
  float fadeRate_ = 0;
  bool stopWhenFaded_ = false;
};
using AnimationStatePtr = std::shared_ptr<AnimationState>;

class Animation : public Behaviour {
 public:
  // The clips of its template ("clips") and their lengths in seconds
  // ("lengths", kDefaultClipLength where missing). No clips: any name plays,
  // as a clip of the default length.
  std::vector<std::string> clips;
  std::vector<float> lengths;
  // Played by Play() without a name, and on start with playAutomatically.
  std::string clip;
  bool playAutomatically = true;

  WrapMode wrapMode() const { return wrapMode_; }
  // Also the mode of every state whose clip has none of its own.
  void SetWrapMode(WrapMode mode);

  // Starts `name` (the default clip when empty), stopping the others of its
  // layer (or all); one already playing goes on. False for an unknown clip.
  bool Play(std::string_view name = {}, PlayMode mode = PlayMode::StopSameLayer);
  // Fades `name` in over fadeLength seconds and the others of its layer (or
  // all) out, stopping them when faded. False for an unknown clip.
  bool CrossFade(std::string_view name, float fadeLength = 0.3f,
                 PlayMode mode = PlayMode::StopSameLayer);
  // Fades `name`'s weight to targetWeight, leaving the others playing.
  bool Blend(std::string_view name, float targetWeight = 1, float fadeLength = 0.3f);
  // Stops (and rewinds) every clip, or the one named.
  void Stop(std::string_view name = {});
  void Rewind(std::string_view name = {});
  bool IsPlaying(std::string_view name) const;
  bool isPlaying() const;

  // The state of a clip, or null.
  AnimationStatePtr GetState(std::string_view name);
  AnimationClipPtr GetClip(std::string_view name);
  // Adds (or replaces) the clip under `name`.
  void AddClip(const AnimationClip& clip, std::string name);
  void RemoveClip(std::string_view name);
  int GetClipCount();

  void Start() override;
  void Update() override;
  // Advances the playing states by dt seconds of game time.
  void Advance(float dt);

 private:
  void EnsureStates();
  AnimationState* Find(std::string_view name);

  WrapMode wrapMode_ = WrapMode::Default;
  bool statesMade_ = false;
  std::vector<AnimationStatePtr> states_;
};

// What a state of an animator's controller is doing.
struct AnimatorStateInfo {
  std::string name;
  float normalizedTime = 0;  // whole part: loops done
  float length = kDefaultClipLength;
  float speed = 1;
  bool loop = false;
  bool IsName(std::string_view n) const { return !name.empty() && name == n; }
};

class Animator : public Behaviour {
 public:
  // The controller's states ("states"), their lengths ("lengths") and which
  // loop ("loops"); it starts in "defaultState" (the first state when
  // empty). No states: any name is a state of the default length.
  std::vector<std::string> states;
  std::vector<float> lengths;
  std::vector<bool> loops;
  std::string defaultState;
  float speed = 1;

  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  float GetFloat(const std::string& name) const;
  void SetInteger(const std::string& name, int value) { integers_[name] = value; }
  int GetInteger(const std::string& name) const;
  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  bool GetBool(const std::string& name) const;
  // A trigger stays set until a view consumes it (ConsumeTrigger) or a
  // script resets it.
  void SetTrigger(const std::string& name) { triggers_.insert(name); }
  void ResetTrigger(const std::string& name) { triggers_.erase(name); }
  bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }
  bool ConsumeTrigger(const std::string& name) { return triggers_.erase(name) > 0; }

  bool HasState(std::string_view name) const;
  // Jumps to a state at normalizedTime (the start by default), ending any
  // cross-fade; false (and nothing changes) for an unknown state.
  bool Play(std::string_view state, float normalizedTime = 0);
  // Cross-fades to a state over `duration`: a fraction of the current
  // state's length, or seconds with fixedTime. Zero jumps at once.
  bool CrossFade(std::string_view state, float duration, bool fixedTime = false,
                 float normalizedTime = 0);
  // Back to the default state with every parameter cleared.
  void Rebind();

  const std::string& state() const { return current_.name; }
  AnimatorStateInfo GetCurrentAnimatorStateInfo() const { return Info(current_); }
  // The state being faded to (an empty name when none).
  AnimatorStateInfo GetNextAnimatorStateInfo() const;
  bool IsInTransition() const { return !next_.name.empty(); }

  void Update() override;
  void Advance(float dt);

 private:
  struct Playing {
    std::string name;
    float time = 0;  // seconds into the state
  };
  AnimatorStateInfo Info(const Playing& p) const;
  int IndexOf(std::string_view name) const;
  float LengthOf(std::string_view name) const;
  void EnsureStarted();

  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, int, std::less<>> integers_;
  std::map<std::string, bool, std::less<>> bools_;
  std::set<std::string, std::less<>> triggers_;
  bool started_ = false;
  Playing current_;
  Playing next_;
  float transitionTime_ = 0, transitionLength_ = 0;
};

// "Animation" (clips, lengths, clip, playAutomatically) and "Animator"
// (states, lengths, loops, defaultState, speed) for templates.
void RegisterAnimationComponents(ComponentRegistry& registry);

}  // namespace gh
