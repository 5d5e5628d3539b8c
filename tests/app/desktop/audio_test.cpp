// The desktop player's sound: the clips made in code, and audio sources mixed through SDL's disk
// audio driver (which writes what it would have played to a file, as fast as asked).
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/desktop/audio.h"
#include "app/desktop/sounds.h"
#include "fixture.h"

using namespace engine;
using namespace hushwing::desktop;

namespace {

float Peak(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
  float most = 0.0f;
  for (size_t i = from; i < std::min(to, s.size()); ++i) most = std::max(most, std::abs(s[i]));
  return most;
}

TEST(DesktopSounds, EveryClipIsHeardAndEndsWithoutAClick) {
  for (std::string_view name : SoundNames()) {
    SCOPED_TRACE(std::string(name));
    const std::vector<float> s = MakeSound(name);
    ASSERT_GT(s.size(), size_t(kSoundRate) / 50);  // longer than 20 ms
    const size_t edge = kSoundRate / 1000;  // the first and last millisecond
    if (name == "music") {
      EXPECT_LT(std::abs(s.front() - s.back()), 0.02f) << "the loop's seam jumps";
    } else {
      EXPECT_LT(std::abs(s.back()), 0.01f) << "ends in a click";
      EXPECT_LT(Peak(s, s.size() - edge), 0.05f) << "ends in a click";
      EXPECT_LT(std::abs(s.front()), 0.02f) << "starts with a click";
    }
  }
  EXPECT_TRUE(MakeSound("no such clip").empty());
  EXPECT_TRUE(MakeSound("coin", 0).empty());
}

// Mastered: no clip peaks past -1 dBFS, every cue is as loud as the others within a decibel, and
// the music sits under them.
TEST(DesktopSounds, EveryClipIsMastered) {
  for (std::string_view name : SoundNames()) {
    SCOPED_TRACE(std::string(name));
    const std::vector<float> s = MakeSound(name);
    EXPECT_LE(Peak(s), kPeakCeiling);
    const bool music = name == "music" || name == "theme";
    const float off = 20.0f * std::log10(Loudness(s) / (music ? kMusicLoudness : kCueLoudness));
    EXPECT_NEAR(off, 0.0f, 1.0f) << "dB from the target loudness";
  }
  EXPECT_LT(kMusicLoudness, kCueLoudness);
}

// Every clip content names has a sound; a new clip name in a prefab would otherwise play silent.
TEST(DesktopSounds, EveryClipContentNamesIsMade) {
  std::set<std::string> named;
  auto walk = [&](auto& self, const nlohmann::json& j) -> void {
    if (j.is_object()) {
      if (auto t = j.find("type"); t != j.end() && *t == "AudioSource")
        if (auto c = j.find("clip"); c != j.end() && c->is_string()) named.insert(c->get<std::string>());
      for (const auto& [key, value] : j.items()) self(self, value);
    } else if (j.is_array()) {
      for (const auto& value : j) self(self, value);
    }
  };
  for (const auto& entry : std::filesystem::recursive_directory_iterator(HUSHWING_CONTENT_DIR))
    if (entry.path().extension() == ".json") walk(walk, nlohmann::json::parse(std::ifstream(entry.path())));
  ASSERT_FALSE(named.empty());
  for (const std::string& clip : named) EXPECT_FALSE(MakeSound(clip).empty()) << clip;
}

// Opens the mixer on SDL's disk driver, writing into the test's data directory.
class MixerTest : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    output = dataDir + "/mixed.raw";
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    SDL_setenv("SDL_DISKAUDIODELAY", "2", 1);  // milliseconds between buffers, instead of real time
    std::string error;
    audio = MixerAudio::Open(error);
    ASSERT_TRUE(audio) << error;
    Audio::SetBackend(audio);
  }
  void TearDown() override {
    Audio::SetBackend(nullptr);
    audio.reset();
    WorldTest::TearDown();
  }

  // Waits (in wall time) until `done` holds, at most two seconds.
  template <typename F>
  bool WaitFor(F done) {
    for (int i = 0; i < 400 && !done(); ++i) SDL_Delay(5);
    return done();
  }

  AudioSource& Source(const char* clip, bool loop = false) {
    auto& source = GameObject::Create(clip).AddComponent<AudioSource>();
    source.playOnAwake = false;
    source.clip = AudioClip{clip};
    source.loop = loop;
    return source;
  }

  std::string output;
  std::shared_ptr<MixerAudio> audio;
};

TEST_F(MixerTest, SourcesAreMixedIntoTheOutput) {
  AudioSource& coin = Source("coin");
  EXPECT_EQ(audio->audibleFrames(), 0u);
  coin.Play();
  EXPECT_TRUE(coin.isPlaying());
  ASSERT_TRUE(WaitFor([&] { return !coin.isPlaying(); })) << "a 0.45 s clip never ended";
  // The clip's length in frames came out with sound in it, give or take its quiet tail.
  const uint64_t heard = audio->audibleFrames();
  EXPECT_GT(heard, uint64_t(kSoundRate * 0.2));
  EXPECT_LT(heard, uint64_t(kSoundRate * 0.5));

  audio.reset();  // closing the device flushes the file
  Audio::SetBackend(nullptr);
  std::ifstream file(output, std::ios::binary);
  std::vector<int16_t> pcm((std::filesystem::file_size(output) + 1) / 2);
  file.read(reinterpret_cast<char*>(pcm.data()), std::streamsize(pcm.size() * 2));
  const auto loud = std::count_if(pcm.begin(), pcm.end(), [](int16_t s) { return std::abs(int(s)) > 1000; });
  EXPECT_GT(loud, kSoundRate / 10) << "the driver's output file holds no sound";
}

// A guard's kill sequence restarts its sting every frame until the next look, over the music and
// the footsteps: the mix stays under full scale.
TEST_F(MixerTest, ACatchOverTheMusicDoesNotClip) {
  AudioSource& music = Source("music", true);
  AudioSource& caught = Source("caught");
  music.Play();
  for (int frame = 0; frame < 12; ++frame) {
    caught.Play();
    if (frame % 4 == 0) audio->PlayCue("step", 0.5f);
    SDL_Delay(16);
  }
  ASSERT_TRUE(WaitFor([&] { return !caught.isPlaying(); }));
  audio.reset();  // closing the device flushes the file
  Audio::SetBackend(nullptr);
  std::ifstream file(output, std::ios::binary);
  std::vector<int16_t> pcm((std::filesystem::file_size(output) + 1) / 2);
  file.read(reinterpret_cast<char*>(pcm.data()), std::streamsize(pcm.size() * 2));
  ASSERT_GT(std::count_if(pcm.begin(), pcm.end(), [](int16_t s) { return std::abs(int(s)) > 1000; }), 1000);
  const auto full = std::count_if(pcm.begin(), pcm.end(), [](int16_t s) { return std::abs(int(s)) >= 32000; });
  EXPECT_EQ(full, 0) << "samples at full scale";
}

// The settings' switches and the duck under an ad: the music loop a quarter as loud under an ad
// and silent when switched off; other sounds stopped at once and not started while off.
TEST_F(MixerTest, SwitchesAndTheAdDuck) {
  audio->StartMusic(0.4f);
  const int full = Mix_Volume(0, -1);
  ASSERT_GT(full, 40);
  audio->ApplySwitches(true);
  EXPECT_EQ(Mix_Volume(0, -1), (full + 2) / 4);
  audio->ApplySwitches(false);
  EXPECT_EQ(Mix_Volume(0, -1), full);
  Audio::SetMusicOn(false);
  audio->ApplySwitches(false);
  EXPECT_EQ(Mix_Volume(0, -1), 0);
  Audio::SetMusicOn(true);

  AudioSource& crickets = Source("crickets", true);
  crickets.Play();
  ASSERT_TRUE(crickets.isPlaying());
  Audio::SetSoundOn(false);
  audio->ApplySwitches(false);
  EXPECT_FALSE(crickets.isPlaying());
  AudioSource& coin = Source("coin");
  coin.Play();
  EXPECT_FALSE(coin.isPlaying());
  EXPECT_FALSE(audio->PlayCue("step"));
  Audio::SetSoundOn(true);
  audio->ApplySwitches(false);
  coin.Play();
  EXPECT_TRUE(coin.isPlaying());
}

TEST_F(MixerTest, StopMuteAndUnknownClips) {
  AudioSource& music = Source("music", true);
  music.Play();
  ASSERT_TRUE(WaitFor([&] { return audio->audibleFrames() > 2048; }));
  EXPECT_TRUE(music.isPlaying());
  music.Stop();
  EXPECT_FALSE(music.isPlaying());

  AudioSource& again = Source("music", true);
  again.Play();
  audio->SetMuted(true);
  SDL_Delay(50);  // let buffers mixed before the mute drain
  const uint64_t before = audio->audibleFrames();
  SDL_Delay(100);
  EXPECT_EQ(audio->audibleFrames(), before) << "muted, yet sound came out";
  EXPECT_TRUE(again.isPlaying()) << "muting stops nothing";
  audio->SetMuted(false);
  EXPECT_TRUE(WaitFor([&] { return audio->audibleFrames() > before; }));

  AudioSource& odd = Source("no such clip");
  odd.Play();
  EXPECT_FALSE(odd.isPlaying());
  EXPECT_TRUE(log->Contains("no sound is made for the clip 'no such clip'"));
}

}  // namespace
