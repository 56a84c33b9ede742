/*
 * Turns JSON values into clips through the world's audio system, so sources naming the same path
 * share its cached clip.
 */
#include "platform/audio/audio_fields.h"

#include "platform/audio/audio_system.h"
#include "platform/engine/component_registry.h"
#include "platform/log/logger.h"

namespace gh {

AudioClipPtr ReadAudioClip(World& world, const nlohmann::json& value) {
  if (value.is_null()) return nullptr;
  if (!value.is_string()) field::Expected("an audio clip path", value);
  std::string path = value.get<std::string>();
  AudioClipPtr clip = AudioSystem::Of(world).LoadClip(path);
  if (!clip) Logger("Audio").Warning("Audio clip '{0}' cannot be loaded", path);
  return clip;
}

std::vector<AudioClipPtr> ReadAudioClips(World& world, const nlohmann::json& value) {
  if (!value.is_array()) field::Expected("an array of audio clip paths", value);
  std::vector<AudioClipPtr> out;
  // A null or unloadable entry stays in the list as null, so positions match those in the JSON
  // array.
  for (const auto& item : value) out.push_back(ReadAudioClip(world, item));
  return out;
}

}  // namespace gh
