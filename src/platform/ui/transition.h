#pragma once
// A named animation of a component: tweens of its own or its children's
// properties, each starting at a time into the transition.
//
// Package form (in a component's "transitions"):
//   {"name": "fadeIn", "items": [{"target": "", "property": "alpha", "time": 0,
//     "duration": 0.3, "from": 0, "to": 1, "ease": "QuadOut"}]}
// "target" names a child (empty: the component itself); "property" is a
// tween property (x, y, width, height, scaleX, scaleY, scale, rotation, alpha).
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/lua/callback.h"
#include "platform/ui/gtween.h"

namespace gh::ui {

class GComponent;

class Transition {
 public:
  struct Item {
    std::string target;
    TweenPropType property = TweenPropType::Alpha;
    float time = 0;
    float duration = 0;
    float from = 0, to = 0;
    EaseType ease = EaseType::QuadOut;
  };

  Transition(GComponent& owner, std::string name) : name(std::move(name)), owner_(&owner) {}
  ~Transition();
  Transition(const Transition&) = delete;
  Transition& operator=(const Transition&) = delete;

  static std::unique_ptr<Transition> Parse(const nlohmann::json& description, GComponent& owner);

  const std::string name;
  std::vector<Item> items;
  GComponent& owner() const { return *owner_; }

  void Play(Callback<void()> onComplete = {}, int times = 1, float delay = 0);
  // Stops; with setToComplete every item jumps to its end value first.
  void Stop(bool setToComplete = true);
  bool playing() const { return playing_; }
  // Total length of one play, seconds.
  float totalDuration() const;

 private:
  void StartRound(float delay);
  void ItemDone();

  GComponent* owner_;
  bool playing_ = false;
  int remainingTimes_ = 0;
  int pending_ = 0;
  std::uint64_t round_ = 0;
  Callback<void()> onComplete_;
};

}  // namespace gh::ui
