#include "platform/engine/animation.h"

#include <algorithm>

#include "platform/engine/component_registry.h"

namespace gh {

bool Animation::Play(std::string_view name) {
  const std::string_view chosen = name.empty() ? std::string_view(clip) : name;
  if (chosen.empty()) return false;
  if (!clips.empty() && std::find(clips.begin(), clips.end(), chosen) == clips.end()) return false;
  playing_ = std::string(chosen);
  return true;
}

void Animation::Stop(std::string_view name) {
  if (name.empty() || name == playing_) playing_.clear();
}

bool Animation::IsPlaying(std::string_view name) const {
  return !playing_.empty() && playing_ == name;
}

void Animation::Start() {
  if (playAutomatically) Play();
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

void RegisterAnimationComponents(ComponentRegistry& registry) {
  registry.Register<Animation>("Animation")
      .Field("clips", &Animation::clips)
      .Field("clip", &Animation::clip)
      .Field("playAutomatically", &Animation::playAutomatically);
  registry.Register<Animator>("Animator").Field("speed", &Animator::speed);
}

}  // namespace gh
