/*
 * Ties the JSON fields of the audio components to the C++ members. Clip, volume, loop and mute go
 * through setters because those members are private, and SetVolume also clamps and informs the
 * backend; playOnAwake is public and is bound directly.
 */
#include "platform/audio/audio_components.h"

#include "platform/audio/audio_fields.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/component_registry.h"

namespace gh {

void RegisterAudioComponents(ComponentRegistry& registry) {
  registry.Register<AudioSource>("AudioSource")
      .Custom("clip", [](AudioSource& s, const Json& j,
                         FieldContext&) { s.SetClip(ReadAudioClip(s.world(), j)); })
      .Custom("volume", [](AudioSource& s, const Json& j,
                           FieldContext& c) { s.SetVolume(field::Reader<float>::Read(j, c)); })
      .Custom("loop", [](AudioSource& s, const Json& j,
                         FieldContext& c) { s.SetLoop(field::Reader<bool>::Read(j, c)); })
      .Custom("mute", [](AudioSource& s, const Json& j,
                         FieldContext& c) { s.SetMute(field::Reader<bool>::Read(j, c)); })
      .Field("playOnAwake", &AudioSource::playOnAwake);
  // The listener is a bare marker, so it takes no fields.
  registry.Register<AudioListener>("AudioListener");
}

}  // namespace gh
