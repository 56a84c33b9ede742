#pragma once
// Registers "AudioSource" and "AudioListener" with a component registry.
//   {"type": "AudioSource", "fields": {"clip": "sounds/music.ogg", "volume": 0.8, "loop": true,
//    "playOnAwake": false, "mute": false}}
// A clip is a path below the audio system's clip root; a missing file leaves
// the source without a clip.
namespace gh {

class ComponentRegistry;

void RegisterAudioComponents(ComponentRegistry& registry);

}  // namespace gh
