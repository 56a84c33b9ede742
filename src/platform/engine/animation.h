#pragma once
// The engine's animation components as scripts and templates drive them:
// which clip an Animation plays, and the parameters and state an Animator's
// controller reads. They hold what was asked of them for views and
// behaviours to read; they move no bones themselves.
//
//   gun.Animation:Play("fire")                 -- a template's "Animation" component
//   animator:SetTrigger("Open"); animator:SetFloat("Speed", 2)
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"

namespace gh {

class ComponentRegistry;

class Animation : public Behaviour {
 public:
  // The clips it knows ("clips" of its template); empty: any name plays.
  std::vector<std::string> clips;
  // Played by Play() without a name, and on start with playAutomatically.
  std::string clip;
  bool playAutomatically = true;

  // Starts `name` (the default clip when empty); false when it knows no such clip.
  bool Play(std::string_view name = {});
  // Stops every clip, or the one named.
  void Stop(std::string_view name = {});
  bool IsPlaying(std::string_view name) const;
  bool isPlaying() const { return !playing_.empty(); }
  const std::string& playing() const { return playing_; }

  void Start() override;

 private:
  std::string playing_;
};

class Animator : public Behaviour {
 public:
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
  // Jumps to a state of the controller.
  void Play(std::string state) { state_ = std::move(state); }
  const std::string& state() const { return state_; }

 private:
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, int, std::less<>> integers_;
  std::map<std::string, bool, std::less<>> bools_;
  std::set<std::string, std::less<>> triggers_;
  std::string state_;
};

// "Animation" (clips, clip, playAutomatically) and "Animator" (speed) for templates.
void RegisterAnimationComponents(ComponentRegistry& registry);

}  // namespace gh
