// Sound for the desktop player: an audio backend over SDL_mixer that plays the engine's audio
// sources with the clips made in desktop_sounds, a music loop, a mute switch, and the cues the
// player adds for what content gives no source (steps, pick-ups, gates opening, the victory).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "app/renderer/models.h"
#include "engine/media/audio.h"

struct Mix_Chunk;

namespace hushwing::desktop {

class MixerAudio final : public engine::AudioBackend {
 public:
  // Starts SDL's audio and the mixer and makes every clip; null, with the reason in `error`, when
  // there is no audio device (the game then plays silent).
  static std::shared_ptr<MixerAudio> Open(std::string& error);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  uint64_t Play(const engine::AudioClip& clip, float volume, bool loop, const engine::AudioSource& source) override;
  void Stop(uint64_t voice) override;
  bool IsPlaying(uint64_t voice) const override;
  void SetVolume(uint64_t voice, float volume) override;

  // A one-shot clip not tied to a source; false when the clip is unknown or no channel is free.
  bool PlayCue(std::string_view clip, float volume = 1.0f);
  // The "music" clip, looped on a channel of its own. A level that plays music of its own through a
  // source pauses it; KeepMusic, once a frame, brings it back when that source stops.
  void StartMusic(float volume = 1.0f);  // the clips are mastered: the music sits under the cues
  void KeepMusic();
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  // The player's switches (engine::Audio's music and sound) and the duck under a full-screen ad,
  // applied once a frame: under an ad the music plays at a quarter of its volume; a group
  // switched off goes quiet at once and starts nothing new until it is on again.
  void ApplySwitches(bool adShowing);

  // Sample frames the mixer has put out with sound in them (any channel above a whisper); read by
  // tests to tell that clips were mixed, not only started.
  uint64_t audibleFrames() const { return audible_.load(std::memory_order_relaxed); }

 private:
  MixerAudio() = default;
  struct Clip {
    std::vector<int16_t> pcm;  // interleaved stereo at the mixer's rate
    Mix_Chunk* chunk = nullptr;
  };
  const Clip* Find(std::string_view name) const;
  int StartOn(int channel, const Clip& clip, float volume, bool loop);
  int ChannelOf(uint64_t voice) const;
  static void PostMix(void* self, uint8_t* stream, int bytes);

  std::unordered_map<std::string, Clip> clips_;
  std::vector<uint64_t> voiceOnChannel_;  // which voice each channel plays; 0 for none
  uint64_t lastVoice_ = 0;
  uint64_t levelMusic_ = 0;    // a source's voice playing music; the player's loop waits for it
  float musicVolume_ = -1.0f;  // below 0 until StartMusic
  float levelMusicVolume_ = 1.0f;
  float musicGain_ = 1.0f;  // the switch and the duck
  bool soundOn_ = true;
  bool muted_ = false;
  bool opened_ = false;
  mutable std::unordered_set<std::string> warned_;
  std::atomic<uint64_t> audible_{0};
};

// Plays, each frame, the cues content has no audio source for: footsteps as the hero walks, a chime
// per coin or key taken, the grind of a gate that opens, and the fanfare when the victory panel
// comes up.
class SoundCues {
 public:
  void Update(MixerAudio& audio, const renderer::Happenings& happened);
  void Clear();

 private:
  std::optional<glm::vec3> heroWas_;
  float walked_ = 0.0f;  // metres since the last step
  bool victoryShown_ = false;
  int scene_ = -1;
};

}  // namespace hushwing::desktop
