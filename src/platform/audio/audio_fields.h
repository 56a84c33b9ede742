#pragma once
// Template fields holding audio clips: a path (loaded through the scene's
// audio system) or null; arrays of those.
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_clip.h"

namespace gh {

class World;

// Throws FieldError for anything but a string or null. A path whose file is
// missing gives null and a warning in the log.
AudioClipPtr ReadAudioClip(World& world, const nlohmann::json& value);
std::vector<AudioClipPtr> ReadAudioClips(World& world, const nlohmann::json& value);

}  // namespace gh
