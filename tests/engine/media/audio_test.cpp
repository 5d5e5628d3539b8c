/*
 * Checks audio sources through the records kept by the headless backend, and the counting of
 * haptic pulses. Whether a source is still playing depends on the clip's length and on world time,
 * so the first test sets a length and then steps frames.
 */
#include "engine/media/audio.h"
#include "engine/media/haptics.h"
#include "world_fixture.h"

using namespace engine;

using AudioTest = hushwing::testing::EngineTest;

TEST_F(AudioTest, SourcesPlayFromTheStartForTheClipLength) {
  HeadlessAudio& audio = *Audio::headless();
  audio.SetClipLength("zap", 0.5);
  GameObject& go = GameObject::Create("floor");
  auto& source = go.AddComponent<AudioSource>();  // no clip yet: play on awake plays nothing
  source.clip = AudioClip{"zap"};
  // Above the allowed range; the record below shows it held to 1.
  source.set_volume(3.0f);
  source.Play();
  EXPECT_TRUE(source.isPlaying());
  world().RunFrames(15);
  source.Play();  // again from the start: the old voice stops
  // The clip lasts 30 frames. At frame 35 the first play would be over, but the second, begun at
  // frame 15, still has 10 frames left.
  world().RunFrames(20);
  EXPECT_TRUE(source.isPlaying());
  world().RunFrames(20);
  EXPECT_FALSE(source.isPlaying());
  using K = HeadlessAudio::Record::Kind;
  // Play, Stop, Play: the stop comes from restarting, and the clip running out adds no record of
  // its own.
  ASSERT_EQ(audio.records().size(), 3u);
  EXPECT_EQ(audio.records()[0].kind, K::Play);
  EXPECT_EQ(audio.records()[0].volume, 1.0f);
  EXPECT_EQ(audio.records()[1].kind, K::Stop);
  EXPECT_EQ(audio.records()[2].source, "floor");
  EXPECT_EQ(audio.PlayCount("zap"), 2);

  go.SetActive(false);
  source.Play();  // a disabled source stays silent and says so
  EXPECT_EQ(audio.PlayCount(), 2);
  EXPECT_TRUE(log->Contains("Can not play a disabled audio source"));

  auto& looping = GameObject::Create("music").AddComponent<AudioSource>();
  looping.clip = AudioClip{"theme"};
  looping.loop = true;
  looping.Play();
  // 600 frames are 10 s, and a looping source must not end by itself.
  world().RunFrames(600);
  EXPECT_TRUE(looping.isPlaying());
}

TEST_F(AudioTest, HapticPulsesAreCountedAndResetWithTheWorld) {
  struct Rumble : HapticsBackend {
    int pulses = 0;
    void SoftImpact() override { ++pulses; }
  };
  auto rumble = std::make_shared<Rumble>();
  Haptics::SetBackend(rumble);
  Haptics::SoftImpact();
  Haptics::SoftImpact();
  EXPECT_EQ(Haptics::pulseCount(), 2);
  // The backend receives every pulse that the static counter counts.
  EXPECT_EQ(rumble->pulses, 2);
  Haptics::SetBackend(nullptr);
  World::Reset(std::make_unique<VirtualClock>());
  EXPECT_EQ(Haptics::pulseCount(), 0);
}
