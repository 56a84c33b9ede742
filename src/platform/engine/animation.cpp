/*
 * Keeps time and weights for two independent players, each driven from Update through Advance with
 * the world's delta time. The clip player builds its states from the template lists on first need;
 * Play, CrossFade and Blend set flags, weights and fade rates on them, and Advance moves them and
 * stops what has ended. The state player holds just a current and a next entry: a cross-fade fills
 * the next one, and Advance promotes it once the transition time is used up.
 */
#include "platform/engine/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/component_registry.h"
#include "platform/engine/world.h"

namespace gh {
namespace {

// A fade to `target` over `seconds`: the rate per second (0 fades at once).
float FadeRate(float from, float target, float seconds) {
  // Going from weight 1 to 0 over 0.5 s gives 2 per second. Zero also comes back when the weight
  // already equals the target.
  return seconds > 0 ? std::fabs(target - from) / seconds : 0;
}

}  // namespace

AnimationState::AnimationState(std::string name, AnimationClipPtr clip, WrapMode mode)
    : wrapMode(mode), name_(std::move(name)), clip_(std::move(clip)) {}

float AnimationState::length() const {
  const float length = clip_->length;
  return std::isfinite(length) && length > 0 ? length : 0;
}

float AnimationState::normalizedTime() const {
  return length() > 0 ? time / length() : 0;
}

void Animation::EnsureStates() {
  if (statesMade_) return;
  // Set before the loop because AddClip calls back into EnsureStates, which would otherwise
  // recurse without end.
  statesMade_ = true;
  for (size_t i = 0; i < clips.size(); ++i) {
    float length = i < lengths.size() ? lengths[i] : kDefaultClipLength;
    // A name listed twice ends up as one state with the later length, since AddClip removes the
    // earlier one.
    AddClip(AnimationClip{clips[i], std::max(length, 0.0f)}, clips[i]);
  }
}

AnimationState* Animation::Find(std::string_view name) {
  EnsureStates();
  for (const AnimationStatePtr& s : states_)
    if (s->name() == name) return s.get();
  // Without a clip list any name plays.
  if (clips.empty() && !name.empty()) {
    // AddClip appends, so the new state is the last. The vector stores shared pointers, so its
    // growth does not move the state behind the returned pointer.
    AddClip(AnimationClip{std::string(name)}, std::string(name));
    return states_.back().get();
  }
  return nullptr;
}

void Animation::SetWrapMode(WrapMode mode) {
  // Stored before EnsureStates, so states built by this call already take the new mode through
  // AddClip; the loop then updates those that existed.
  wrapMode_ = mode;
  EnsureStates();
  for (const AnimationStatePtr& s : states_)
    if (s->clip()->wrapMode == WrapMode::Default) s->wrapMode = mode;
}

bool Animation::Play(std::string_view name, PlayMode mode) {
  AnimationState* s = Find(name.empty() ? std::string_view(clip) : name);
  if (!s) return false;
  for (const AnimationStatePtr& other : states_)
    if (other.get() != s && (mode == PlayMode::StopAll || other->layer == s->layer))
      Stop(other->name());
  // Time is left alone: a playing state goes on, and one ended by Stop or Advance starts from 0.
  // Clearing the fade keeps an earlier fade-out from stopping the state later.
  s->enabled = true;
  s->weight = 1;
  s->fadeRate_ = 0;
  s->stopWhenFaded_ = false;
  return true;
}

bool Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
  AnimationState* s = Find(name);
  if (!s) return false;
  // Negated so that NaN, like zero or a negative length, takes the immediate path.
  if (!(fadeLength > 0)) return Play(name, mode);
  for (const AnimationStatePtr& other : states_) {
    if (other.get() == s || !other->enabled) continue;
    if (mode != PlayMode::StopAll && other->layer != s->layer) continue;
    other->fadeTarget_ = 0;
    other->fadeRate_ = FadeRate(other->weight, 0, fadeLength);
    other->stopWhenFaded_ = true;
  }
  // A stopped state fades in from 0; one already playing keeps its weight, so 0.4 to 1 over 0.3 s
  // runs at 2 per second.
  if (!s->enabled) s->weight = 0;
  s->enabled = true;
  s->fadeTarget_ = 1;
  s->fadeRate_ = FadeRate(s->weight, 1, fadeLength);
  s->stopWhenFaded_ = false;
  return true;
}

bool Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
  AnimationState* s = Find(name);
  if (!s) return false;
  if (!s->enabled) s->weight = 0;
  s->enabled = true;
  s->fadeTarget_ = targetWeight;
  s->fadeRate_ = FadeRate(s->weight, targetWeight, fadeLength);
  if (s->fadeRate_ == 0) s->weight = targetWeight;
  s->stopWhenFaded_ = false;
  return true;
}

void Animation::Stop(std::string_view name) {
  EnsureStates();
  for (const AnimationStatePtr& s : states_) {
    if (!name.empty() && s->name() != name) continue;
    s->enabled = false;
    s->time = 0;
    s->weight = 0;
    s->fadeRate_ = 0;
    s->stopWhenFaded_ = false;
  }
}

void Animation::Rewind(std::string_view name) {
  EnsureStates();
  for (const AnimationStatePtr& s : states_)
    if (name.empty() || s->name() == name) s->time = 0;
}

// Being const, it builds no states: until some other call has built them, it answers false.
bool Animation::IsPlaying(std::string_view name) const {
  for (const AnimationStatePtr& s : states_)
    if (s->name() == name) return s->enabled;
  return false;
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(),
                     [](const AnimationStatePtr& s) { return s->enabled; });
}

AnimationStatePtr Animation::GetState(std::string_view name) {
  EnsureStates();
  for (const AnimationStatePtr& s : states_)
    if (s->name() == name) return s;
  return nullptr;
}

AnimationClipPtr Animation::GetClip(std::string_view name) {
  AnimationStatePtr s = GetState(name);
  return s ? s->clip() : nullptr;
}

void Animation::AddClip(const AnimationClip& added, std::string name) {
  EnsureStates();
  // Removing first keeps names unique, so a lookup by name has one answer. Whoever still holds the
  // replaced state has an object that Advance no longer moves.
  RemoveClip(name);
  auto c = std::make_shared<AnimationClip>(added);
  c->length = std::isfinite(c->length) ? std::max(c->length, 0.0f) : kDefaultClipLength;
  WrapMode mode = c->wrapMode == WrapMode::Default ? wrapMode_ : c->wrapMode;
  states_.push_back(std::make_shared<AnimationState>(std::move(name), std::move(c), mode));
}

void Animation::RemoveClip(std::string_view name) {
  EnsureStates();
  std::erase_if(states_, [name](const AnimationStatePtr& s) { return s->name() == name; });
}

int Animation::GetClipCount() {
  EnsureStates();
  return static_cast<int>(states_.size());
}

void Animation::Start() {
  if (playAutomatically) Play();
}

void Animation::Update() {
  Advance(world().time().deltaTime);
}

void Animation::Advance(float dt) {
  for (const AnimationStatePtr& p : states_) {
    AnimationState& s = *p;
    if (!s.enabled) continue;
    s.time += dt * s.speed;
    if (!std::isfinite(s.time)) s.time = 0;
    const float length = s.length();
    switch (s.wrapMode) {
      case WrapMode::Default:
      case WrapMode::Once:
        // Played to its end (or back to its start): stopped and rewound.
        if ((s.speed >= 0 && s.time >= length) || (s.speed < 0 && s.time <= 0)) {
          // A zero-length clip ends on its first forward step. Played backwards from time 0, a
          // clip also ends at once, so a reverse run needs its time set first.
          s.enabled = false;
          s.time = 0;
          s.weight = 0;
          s.fadeRate_ = 0;
          continue;
        }
        break;
      case WrapMode::ClampForever:
        s.time = std::clamp(s.time, 0.0f, length);
        break;
      case WrapMode::Loop:
      case WrapMode::PingPong:
        break;  // time runs on; normalizedTime counts the loops
    }
    if (s.fadeRate_ > 0) {
      const float step = s.fadeRate_ * dt;
      // Snaps when the rest fits in one step, so the weight does not overshoot: at 0.95 towards 1
      // with rate 2 and dt 0.05, the step is 0.1 and the weight lands on 1.
      if (std::fabs(s.fadeTarget_ - s.weight) <= step) {
        s.weight = s.fadeTarget_;
        s.fadeRate_ = 0;
        // Stop changes states but not the vector, so the iteration stays valid.
        if (s.stopWhenFaded_) Stop(s.name());
      } else {
        s.weight += s.weight < s.fadeTarget_ ? step : -step;
      }
    }
  }
}

float Animator::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

int Animator::GetInteger(const std::string& name) const {
  auto it = integers_.find(name);
  return it == integers_.end() ? 0 : it->second;
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

int Animator::IndexOf(std::string_view name) const {
  auto it = std::find(states.begin(), states.end(), name);
  return it == states.end() ? -1 : static_cast<int>(it - states.begin());
}

bool Animator::HasState(std::string_view name) const {
  return !name.empty() && (states.empty() || IndexOf(name) >= 0);
}

float Animator::LengthOf(std::string_view name) const {
  int i = IndexOf(name);
  float length = i >= 0 && i < static_cast<int>(lengths.size()) ? lengths[i] : kDefaultClipLength;
  return std::isfinite(length) ? std::max(length, 0.0f) : kDefaultClipLength;
}

AnimatorStateInfo Animator::Info(const Playing& p) const {
  AnimatorStateInfo info;
  info.name = p.name;
  info.length = LengthOf(p.name);
  info.normalizedTime = info.length > 0 ? p.time / info.length : 0;
  info.speed = speed;
  int i = IndexOf(p.name);
  info.loop = i >= 0 && i < static_cast<int>(loops.size()) && loops[i];
  return info;
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo() const {
  if (!IsInTransition()) {
    AnimatorStateInfo none;
    none.length = 0;
    none.speed = 0;
    return none;
  }
  return Info(next_);
}

void Animator::EnsureStarted() {
  if (started_) return;
  started_ = true;
  // With neither a default nor a list the name stays empty, and Advance moves no time until Play
  // sets one.
  if (current_.name.empty())
    current_.name = !defaultState.empty() ? defaultState : states.empty() ? "" : states.front();
}

bool Animator::Play(std::string_view state, float normalizedTime) {
  EnsureStarted();
  if (!HasState(state)) return false;
  current_ = Playing{std::string(state),
                     std::isfinite(normalizedTime) ? normalizedTime * LengthOf(state) : 0};
  next_ = {};
  return true;
}

bool Animator::CrossFade(std::string_view state, float duration, bool fixedTime,
                         float normalizedTime) {
  EnsureStarted();
  if (!HasState(state)) return false;
  // A duration of 0.25 in a 2 s state gives 0.5 s. EnsureStarted has to run first, so that there
  // is a current state to measure.
  const float seconds = fixedTime ? duration : duration * LengthOf(current_.name);
  if (!(seconds > 0) || !std::isfinite(seconds) || current_.name.empty())
    return Play(state, normalizedTime);
  // A transition already running is replaced: its source stays current and its target is dropped.
  next_ = Playing{std::string(state),
                  std::isfinite(normalizedTime) ? normalizedTime * LengthOf(state) : 0};
  transitionTime_ = 0;
  transitionLength_ = seconds;
  return true;
}

void Animator::Rebind() {
  floats_.clear();
  integers_.clear();
  bools_.clear();
  triggers_.clear();
  current_ = {};
  next_ = {};
  started_ = false;
  EnsureStarted();
}

void Animator::Update() {
  Advance(world().time().deltaTime);
}

void Animator::Advance(float dt) {
  EnsureStarted();
  // Speed scales the transition as well: at speed 2 a 0.5 s cross-fade ends after 0.25 s of game
  // time, and at speed 0 it stands still.
  const float step = dt * speed;
  if (!std::isfinite(step)) return;
  if (!current_.name.empty()) current_.time += step;
  if (!IsInTransition()) return;
  next_.time += step;
  transitionTime_ += std::fabs(step);  // played backwards, a cross-fade still ends
  if (transitionTime_ >= transitionLength_) {
    // The next state's time carries over, so it goes on from where the fade brought it. Emptying
    // next_ is what ends the transition, as IsInTransition looks at its name.
    current_ = std::move(next_);
    next_ = {};
  }
}

void RegisterAnimationComponents(ComponentRegistry& registry) {
  registry.Register<Animation>("Animation")
      .Field("clips", &Animation::clips)
      .Field("lengths", &Animation::lengths)
      .Field("clip", &Animation::clip)
      .Field("playAutomatically", &Animation::playAutomatically);
  registry.Register<Animator>("Animator")
      .Field("states", &Animator::states)
      .Field("lengths", &Animator::lengths)
      .Field("loops", &Animator::loops)
      .Field("defaultState", &Animator::defaultState)
      .Field("speed", &Animator::speed);
}

}  // namespace gh
