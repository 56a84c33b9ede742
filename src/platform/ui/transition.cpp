/*
 * Builds component animations from JSON and plays them as a set of tweens. Parse turns a
 * description into items; Play stores the callback and the play count, and StartRound makes one
 * tween per item found plus a closing delayed call. Each of these reports to ItemDone, which
 * starts the next round or calls the callback once no report is outstanding. The round number they
 * share tells reports of the current round from those of a stopped one.
 */
#include "platform/ui/transition.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/ui/gcomponent.h"
#include "platform/ui/json_fields.h"
#include "platform/ui/package_error.h"

namespace gh::ui {

namespace {

std::optional<EaseType> ParseEaseType(std::string_view name) {
  static constexpr std::pair<std::string_view, EaseType> kTable[] = {
      {"Linear", EaseType::Linear},       {"SineIn", EaseType::SineIn},
      {"SineOut", EaseType::SineOut},     {"SineInOut", EaseType::SineInOut},
      {"QuadIn", EaseType::QuadIn},       {"QuadOut", EaseType::QuadOut},
      {"QuadInOut", EaseType::QuadInOut}, {"CubicIn", EaseType::CubicIn},
      {"CubicOut", EaseType::CubicOut},   {"CubicInOut", EaseType::CubicInOut},
      {"BackIn", EaseType::BackIn},       {"BackOut", EaseType::BackOut},
      {"BackInOut", EaseType::BackInOut}, {"ElasticOut", EaseType::ElasticOut},
      {"BounceOut", EaseType::BounceOut}, {"ExpoOut", EaseType::ExpoOut},
  };
  for (const auto& [n, e] : kTable)
    if (n == name) return e;
  return std::nullopt;
}

}  // namespace

Transition::~Transition() {
  GTween::Kill(this);
}

std::unique_ptr<Transition> Transition::Parse(const nlohmann::json& d, GComponent& owner) {
  using namespace json_fields;
  if (!d.is_object()) throw PackageError("a transition must be an object");
  auto t = std::make_unique<Transition>(owner, String(d, "name"));
  if (t->name.empty()) throw PackageError("a transition needs a name");
  if (const nlohmann::json* items = Find(d, "items")) {
    if (!items->is_array()) WrongType("items", "an array");
    for (const auto& i : *items) {
      if (!i.is_object()) throw PackageError("a transition item must be an object");
      Item item;
      item.target = String(i, "target");
      auto prop = ParseTweenProp(String(i, "property", "alpha"));
      // ParseTweenProp also knows "progress", which a transition refuses like an unknown name.
      if (!prop || *prop == TweenPropType::Progress)
        throw PackageError("transition '" + t->name + "': unknown property");
      item.property = *prop;
      // Negative times and durations are raised to 0.
      item.time = std::max(0.0f, Number(i, "time", 0));
      item.duration = std::max(0.0f, Number(i, "duration", 0));
      item.from = Number(i, "from", 0);
      item.to = Number(i, "to", 0);
      // Without an "ease" the item keeps its default, QuadOut.
      if (Has(i, "ease")) {
        auto ease = ParseEaseType(String(i, "ease"));
        if (!ease) throw PackageError("transition '" + t->name + "': unknown ease");
        item.ease = *ease;
      }
      t->items.push_back(std::move(item));
    }
  }
  return t;
}

float Transition::totalDuration() const {
  float total = 0;
  // Items overlap, so the latest end counts and not the sum: items ending at 0.2 + 0.3 and 0.1 +
  // 0.6 give 0.7.
  for (const Item& i : items) total = std::max(total, i.time + i.duration);
  return total;
}

void Transition::Play(Callback<void()> onComplete, int times, float delay) {
  // A play in progress ends first, with its own callback called, before the new callback takes its
  // place.
  Stop(true);
  onComplete_ = std::move(onComplete);
  remainingTimes_ = times;
  playing_ = true;
  StartRound(delay);
}

void Transition::StartRound(float delay) {
  ++round_;
  pending_ = static_cast<int>(items.size()) + 1;  // +1 for the round's own end
  std::uint64_t round = round_;
  for (const Item& item : items) {
    GObject* target =
        item.target.empty() ? static_cast<GObject*>(owner_) : owner_->GetChild(item.target);
    if (!target) {
      // A missing child makes no tween, so its report must not be waited for.
      --pending_;
      continue;
    }
    // The start value is set at once, so the object already shows it during the delay.
    GTween::ApplyProp(*target, item.property, item.from);
    auto tweener = GTween::To(item.from, item.to, item.duration);
    tweener->SetDelay(delay + item.time).SetEase(item.ease);
    tweener->SetTarget(target, item.property);
    // Killed with the transition too: a second kill key on the same tween
    // is not possible, so the transition watches its round instead.
    tweener->OnComplete(Callback<void()>([this, round] {
      if (round == round_) ItemDone();
    }));
  }
  auto end = GTween::DelayedCall(delay + totalDuration());
  // Keyed to the transition itself, which is how Kill(this) in Stop finds it.
  end->SetTarget(this);
  end->OnComplete(Callback<void()>([this, round] {
    if (round == round_) ItemDone();
  }));
}

void Transition::ItemDone() {
  if (--pending_ > 0) return;
  // A negative count repeats until stopped. With 3, the count goes to 2 and 1, each starting a
  // round, then to 0 and ends; 0 plays once, like 1.
  if (remainingTimes_ < 0 || --remainingTimes_ > 0) {
    StartRound(0);
    return;
  }
  playing_ = false;
  // Moved out before the call, so a callback that calls Play again does not have its new callback
  // cleared.
  auto done = std::move(onComplete_);
  onComplete_ = {};
  done();
}

void Transition::Stop(bool setToComplete) {
  if (!playing_) return;
  playing_ = false;
  ++round_;  // completions of the stopped round are ignored
  GTween::Kill(this);
  for (const Item& item : items) {
    GObject* target =
        item.target.empty() ? static_cast<GObject*>(owner_) : owner_->GetChild(item.target);
    if (!target) continue;
    GTween::Kill(target);
    if (setToComplete) GTween::ApplyProp(*target, item.property, item.to);
  }
  auto done = std::move(onComplete_);
  onComplete_ = {};
  // Without setToComplete the callback is dropped uncalled.
  if (setToComplete) done();
}

}  // namespace gh::ui
