/*
 * Checks how a clip's length is read from WAV and Ogg bytes, and how sources play against a
 * backend that makes no sound. Small builders assemble the files in memory for the readers, and
 * the fixture writes one half-second WAV to a temporary directory that serves as the clip root. In
 * the playback tests time moves through world.Tick, after which they look at the source's state
 * and at the backend's record of plays. The record lists plays in the order they started, and
 * several checks depend on that order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_components.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/world.h"

namespace gh {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits, least significant byte first, so 0x1234 becomes 34 12. The wider
// writers are built on this one, and both RIFF and Ogg store their numbers this way.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF);
}
// The low half goes first: 0x11223344 becomes 44 33 22 11.
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF), Put16(b, v >> 16);
}
void Put64(Bytes& b, std::uint64_t v) {
  Put32(b, v & 0xFFFFFFFF), Put32(b, static_cast<std::uint32_t>(v >> 32));
}
// Copies exactly four characters and no terminator, so the tag must have at least four.
void PutTag(Bytes& b, const char* tag) {
  b.insert(b.end(), tag, tag + 4);
}

// A RIFF file: fmt, an odd-sized chunk before the data (padded), `dataBytes` of silence.
Bytes Wav(int channels, int rate, int bits, std::uint32_t dataBytes,
          std::uint32_t declaredData = 0) {
  Bytes b;
  PutTag(b, "RIFF");
  // The overall RIFF size stays zero, so the length a reader reports must not depend on it.
  Put32(b, 0);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  // The format body is 16 bytes: 2+2+4+4+2+2 for the six fields that follow. The first of them, 1,
  // means uncompressed PCM.
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(channels));
  Put32(b, static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per frame: 22050 Hz stereo at 16 bits gives 88200 and 4.
  Put32(b, static_cast<std::uint32_t>(rate * channels * bits / 8));
  Put16(b, static_cast<std::uint32_t>(channels * bits / 8));
  Put16(b, static_cast<std::uint32_t>(bits));
  PutTag(b, "LIST");
  // The size says 3 but four bytes follow, since RIFF chunks are padded to an even length. A
  // reader that skips just 3 would miss the data chunk.
  Put32(b, 3);
  b.insert(b.end(), {'a', 'b', 'c', 0});
  PutTag(b, "data");
  // A nonzero declaredData lets the header promise more than the file holds; zero means the true
  // size.
  Put32(b, declaredData ? declaredData : dataBytes);
  b.insert(b.end(), dataBytes, 0);
  return b;
}

// One Ogg page carrying `packet` (under 255 bytes) with a granule position.
void OggPage(Bytes& b, std::int64_t granule, const Bytes& packet, std::uint32_t serial = 7) {
  PutTag(b, "OggS");
  b.push_back(0);
  b.push_back(0);
  // A granule of -1 turns into 64 one bits, the Ogg mark for a page on which no packet ends.
  Put64(b, static_cast<std::uint64_t>(granule));
  Put32(b, serial);
  // Sequence number and checksum are both left at zero, so these pages suit a reader that verifies
  // neither.
  Put32(b, 0);
  Put32(b, 0);
  // One segment, whose length byte is the packet size. A value of 255 would mean that the packet
  // goes on, hence the limit on its length.
  b.push_back(1);
  b.push_back(static_cast<std::uint8_t>(packet.size()));
  b.insert(b.end(), packet.begin(), packet.end());
}

// The Vorbis identification packet: type 1, the codec name, a version of 0, then channels and
// rate. The fields after them are zero because the tests need just those two.
Bytes VorbisId(int channels, int rate) {
  Bytes p{1, 'v', 'o', 'r', 'b', 'i', 's'};
  Put32(p, 0);
  p.push_back(static_cast<std::uint8_t>(channels));
  Put32(p, static_cast<std::uint32_t>(rate));
  p.insert(p.end(), 16, 0);
  return p;
}

TEST(AudioClipTest, WavLengthComesFromTheDataChunk) {
  // 44100 bytes at 4 per frame are 11025 samples, counted per channel, and 11025 / 22050 is half a
  // second.
  auto info = ReadWavInfo(Wav(2, 22050, 16, 22050 * 4 / 2));  // half a second of stereo 16-bit
  ASSERT_TRUE(info);
  EXPECT_EQ(info->channels, 2);
  EXPECT_EQ(info->frequency, 22050);
  EXPECT_EQ(info->samples, 11025);
  EXPECT_FLOAT_EQ(info->length(), 0.5f);

  // A truncated file plays what it holds; garbage is no clip.
  auto truncated = ReadWavInfo(Wav(1, 8000, 8, 800, 8000));
  ASSERT_TRUE(truncated);
  // 800 bytes at 8000 per second are 0.1 s. Believing the declared size would give a full second.
  EXPECT_FLOAT_EQ(truncated->length(), 0.1f);
  EXPECT_FALSE(ReadAudioInfo(Bytes{'R', 'I', 'F', 'F', 0, 0}));
  // With no samples the file ends in the data chunk's tag and size, 8 bytes, so cutting those
  // removes the chunk entirely.
  Bytes noData = Wav(1, 8000, 8, 0);
  noData.resize(noData.size() - 8);  // the data chunk header is gone
  EXPECT_FALSE(ReadWavInfo(noData));
}

TEST(AudioClipTest, OggLengthIsTheLastGranuleOverTheRate) {
  Bytes file;
  OggPage(file, 0, VorbisId(2, 44100));
  OggPage(file, -1, Bytes(30, 0));  // comment header: no position
  OggPage(file, 40000, Bytes(100, 0));
  // 88200 / 44100 gives the 2 seconds expected below.
  OggPage(file, 88200, Bytes(100, 0));
  // Counting this page would stretch the clip to almost 23 seconds.
  OggPage(file, 999999, Bytes(10, 0), 8);  // another stream's page does not count
  auto info = ReadAudioInfo(file);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->channels, 2);
  EXPECT_EQ(info->frequency, 44100);
  EXPECT_FLOAT_EQ(info->length(), 2.0f);

  Bytes opus;
  Bytes head{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1};
  Put16(head, 312);  // pre-skip
  // The rate stored in an Opus header is that of the original input, while granules always count
  // at 48 kHz. The length is therefore (48312 - 312) / 48000 = 1 s, not 3 s.
  Put32(head, 16000);
  head.insert(head.end(), 3, 0);
  OggPage(opus, 0, head);
  OggPage(opus, 48000 + 312, Bytes(50, 0));
  auto opusInfo = ReadAudioInfo(opus);
  ASSERT_TRUE(opusInfo);
  EXPECT_FLOAT_EQ(opusInfo->length(), 1.0f);

  Bytes other;
  // A well-formed page whose packet opens with neither codec's header gives no info.
  OggPage(other, 0, Bytes(40, 'x'));
  EXPECT_FALSE(ReadOggInfo(other));
}

TEST(AudioClipTest, SampleSoundsHaveTheirRealLength) {
  auto clip = LoadAudioClip(std::filesystem::path(GAMEHOST_SOURCE_DIR) /
                            "examples/patch/sounds/billiards/hit_rail.wav");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name, "hit_rail");
  EXPECT_NEAR(clip->length(), 0.15f, 1e-3);
  EXPECT_FALSE(LoadAudioClip("/no/such/file.wav"));
}

class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() {
    dir = std::filesystem::temp_directory_path() / ("gh_audio_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sounds");
    Bytes b = Wav(1, 1000, 8, 500);  // 0.5 s
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before a test loads it.
    std::ofstream(dir / "sounds/half.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    AudioSystem::Of(world).SetClipRoot(dir);
  }
  ~AudioSourceTest() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  World world;
};

TEST_F(AudioSourceTest, ASourcePlaysForItsClipsLengthByTheRealClock) {
  AudioClipPtr half = AudioSystem::Of(world).LoadClip("sounds/half.wav");
  ASSERT_TRUE(half);
  EXPECT_EQ(AudioSystem::Of(world).LoadClip("sounds/half.wav"), half);  // kept for the next request

  GameObject& o = world.CreateGameObject("Speaker");
  auto& source = o.AddComponent<AudioSource>();
  source.SetClip(half);
  source.SetVolume(0.5f);
  source.Play();
  world.SetTimeScale(0.25f);  // game time slows, sound does not
  // The source has advanced by the full 0.3 s, not by the scaled 0.075 s. The next tick brings it
  // to 0.55 s, past the clip's end.
  world.Tick(0.3);
  EXPECT_TRUE(source.isPlaying());
  EXPECT_NEAR(source.time(), 0.3f, 1e-4);
  world.Tick(0.25);
  EXPECT_FALSE(source.isPlaying());

  // One-shots overlap and keep the source playing until the last ends.
  source.PlayOneShot(half, 0.5f);
  world.Tick(0.3);
  // The first shot ends at 0.5 s and this one at 0.8 s, counted from the first. At 0.6 s one is
  // still heard, at 0.9 s none.
  source.PlayOneShot(half);
  world.Tick(0.3);
  EXPECT_TRUE(source.isPlaying());
  world.Tick(0.3);
  EXPECT_FALSE(source.isPlaying());

  const auto plays = AudioSystem::Of(world).silent()->PlaysOn("Speaker");
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_FALSE(plays[0].oneShot);
  EXPECT_FLOAT_EQ(plays[0].length, 0.5f);
  // A one-shot's volume is multiplied by the source's: 0.5 * 0.5.
  EXPECT_FLOAT_EQ(plays[1].volume, 0.25f);
  EXPECT_NEAR(plays[2].start - plays[1].start, 0.3, 1e-9);

  // Looping plays on until stopped; Stop ends one-shots too.
  source.SetLoop(true);
  source.Play();
  source.PlayOneShot(half);
  world.Tick(2.0);
  EXPECT_TRUE(source.isPlaying());
  source.Stop();
  EXPECT_FALSE(source.isPlaying());
  const auto& all = AudioSystem::Of(world).silent()->plays();
  ASSERT_GE(all.size(), 2u);
  EXPECT_TRUE(all[all.size() - 2].loop);
  EXPECT_NEAR(all[all.size() - 2].stoppedAt, world.time().unscaledTime, 1e-9);  // the loop was cut
  // A negative stoppedAt marks a play that nobody cut short.
  EXPECT_LT(all.back().stoppedAt, 0);  // the one-shot had ended by itself
}

// A headless run plays sounds for hours: the silent record stays bounded and
// still holds what is heard, so Stop finds the loop it must cut.
TEST_F(AudioSourceTest, TheSilentRecordStaysBoundedAndKeepsWhatIsHeard) {
  AudioClipPtr half = AudioSystem::Of(world).LoadClip("sounds/half.wav");
  ASSERT_TRUE(half);
  GameObject& o = world.CreateGameObject("Speaker");
  auto& music = o.AddComponent<AudioSource>();
  music.SetClip(half);
  music.SetLoop(true);
  music.Play();
  auto& effects = world.CreateGameObject("Effects").AddComponent<AudioSource>();
  // Three times the limit, so the record has to drop old entries along the way.
  constexpr int kShots = 3 * static_cast<int>(SilentAudioBackend::kRecordLimit);
  for (int i = 0; i < kShots; ++i) {
    effects.PlayOneShot(half);
    world.Tick(0.1);  // each shot has ended before the fifth next one
  }
  const auto& all = AudioSystem::Of(world).silent()->plays();
  EXPECT_LE(all.size(), SilentAudioBackend::kRecordLimit);
  // Dropping may not empty the record: at least half the limit stays for tests to look at.
  EXPECT_GE(all.size(), SilentAudioBackend::kRecordLimit / 2);
  // Dropping strictly by age would lose the loop first, and Stop could then no longer mark it.
  ASSERT_TRUE(all.front().loop);  // the oldest play, still heard
  EXPECT_NEAR(all.back().start, world.time().unscaledTime - 0.1, 1e-6);  // the newest shot
  music.Stop();
  // The list is held by reference, so the stop made after it was fetched shows here.
  EXPECT_NEAR(all.front().stoppedAt, world.time().unscaledTime, 1e-9);
}

TEST_F(AudioSourceTest, ClipPathsStayBelowTheRootAndTemplatesNameClips) {
  AudioSystem& audio = AudioSystem::Of(world);
  EXPECT_FALSE(audio.LoadClip("../outside.wav"));
  EXPECT_FALSE(audio.LoadClip("sounds/../../outside.wav"));
  // Refused although the file exists and lies below the root: paths have to be relative.
  EXPECT_FALSE(audio.LoadClip((dir / "sounds/half.wav").string()));  // absolute
  EXPECT_FALSE(audio.LoadClip("sounds/missing.wav"));

  // Has to come before Instantiate, which looks up the template's "AudioSource" type among the
  // registered components.
  RegisterAudioComponents(world.components());
  world.templates().AddFromText(R"({"name": "Music", "components": [
      {"type": "AudioSource", "fields": {"clip": "sounds/half.wav", "loop": true, "volume": 0.7}}]})");
  GameObject& o = world.Instantiate("Music");
  auto* source = o.GetComponent<AudioSource>();
  ASSERT_TRUE(source && source->clip());
  EXPECT_EQ(source->clip()->name, "half");
  EXPECT_TRUE(source->isPlaying());  // plays on awake
  o.SetActive(false);
  EXPECT_FALSE(source->isPlaying());
}

}  // namespace
}  // namespace gh
