/*
 * Renders every known clip to memory when the mixer opens, then plays the clips on numbered mixer
 * channels and gives each start a fresh voice number. Sources hold voices, not channels, and the
 * table of voice per channel turns one into the other for stopping, volume and playing checks.
 * Music and sound effects follow separate switches, with the player's own loop giving way to music
 * a source plays. Once a frame the switches are applied first, then the cues run, which begin by
 * bringing that loop back if nothing else plays music.
 */
#include "app/desktop/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "app/desktop/sounds.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "game/shared_keys.h"

namespace hushwing::desktop {

namespace {

constexpr int kChannels = 24;
constexpr int kMusicChannel = 0;  // reserved: sources and cues never take it

bool IsMusic(std::string_view clip) { return clip == "music" || clip == "theme"; }

// Maps 0 to 1 onto the mixer's 0 to 128: 0.25 gives 32, and anything above 1 stays at 128.
int MixVolume(float volume) { return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// Mono floats to interleaved stereo 16-bit, the format the mixer is opened with.
std::vector<int16_t> ToStereo(const std::vector<float>& mono) {
  std::vector<int16_t> pcm(mono.size() * 2);
  for (size_t i = 0; i < mono.size(); ++i) {
    const auto s = int16_t(std::lround(std::clamp(mono[i], -1.0f, 1.0f) * 32767.0f));
    pcm[2 * i] = pcm[2 * i + 1] = s;
  }
  return pcm;
}

}  // namespace

std::shared_ptr<MixerAudio> MixerAudio::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no audio (") + SDL_GetError() + ")";
    return nullptr;
  }
  // No changes allowed: SDL converts to the device, so clips can be made in exactly this format.
  if (Mix_OpenAudioDevice(kSoundRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    error = std::string("no audio device (") + Mix_GetError() + ")";
    // No object exists yet whose destructor would undo the subsystem start, so it is undone here.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::shared_ptr<MixerAudio> audio(new MixerAudio());
  audio->opened_ = true;
  Mix_AllocateChannels(kChannels);
  // Keeps channel 0 out of the mixer's own choice when a clip starts on channel -1, which leaves
  // 23 for sources and cues.
  Mix_ReserveChannels(1);
  audio->voiceOnChannel_.assign(kChannels, 0);
  for (std::string_view name : SoundNames()) {
    Clip& clip = audio->clips_[std::string(name)];
    clip.pcm = ToStereo(MakeSound(name, kSoundRate));
    // The chunk points into pcm without copying it, so pcm must not be resized or freed while the
    // chunk can play. The length is in bytes, two per sample.
    clip.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip.pcm.data()), Uint32(clip.pcm.size() * 2));
  }
  Mix_SetPostMix(&MixerAudio::PostMix, audio.get());
  return audio;
}

MixerAudio::~MixerAudio() {
  if (!opened_) return;
  // The callback holds a bare pointer to this object, so it goes first. Channels are then halted
  // before their chunks are freed, and the samples go last, with the members.
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& [name, clip] : clips_)
    if (clip.chunk) Mix_FreeChunk(clip.chunk);  // QuickLoad chunks do not own their samples
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Runs on the mixer's audio thread, so it touches nothing of the object but the atomic counter. A
// frame is two 16-bit samples, 4 bytes: a 4096-byte buffer holds 1024 frames.
void MixerAudio::PostMix(void* self, uint8_t* stream, int bytes) {
  const auto* samples = reinterpret_cast<const int16_t*>(stream);
  const int frames = bytes / 4;
  uint64_t audible = 0;
  for (int f = 0; f < frames; ++f)
    if (std::abs(int(samples[2 * f])) > 64 || std::abs(int(samples[2 * f + 1])) > 64) ++audible;
  static_cast<MixerAudio*>(self)->audible_.fetch_add(audible, std::memory_order_relaxed);
}

const MixerAudio::Clip* MixerAudio::Find(std::string_view name) const {
  auto it = clips_.find(std::string(name));
  if (it != clips_.end() && it->second.chunk) return &it->second;
  if (warned_.insert(std::string(name)).second)
    engine::Debug::LogWarning("no sound is made for the clip '" + std::string(name) + "'; it stays silent");
  return nullptr;
}

int MixerAudio::StartOn(int channel, const Clip& clip, float volume, bool loop) {
  const int on = Mix_PlayChannel(channel, clip.chunk, loop ? -1 : 0);
  if (on < 0 || on >= int(voiceOnChannel_.size())) return -1;
  Mix_Volume(on, MixVolume(volume));
  // Counting starts at 1, which keeps 0 free for "no voice". Overwriting the entry retires the
  // channel's previous voice: if voice 5 ended on channel 3 and voice 6 starts there, a late
  // Stop(5) finds no channel and leaves 6 playing.
  voiceOnChannel_[size_t(on)] = ++lastVoice_;
  return on;
}

uint64_t MixerAudio::Play(const engine::AudioClip& clip, float volume, bool loop, const engine::AudioSource&) {
  const Clip* c = Find(clip.name);
  if (!c) return 0;
  const bool music = IsMusic(clip.name);
  // Music passes even when its gain is 0: it runs silently, so switching music on again makes it
  // heard.
  if (!music && !soundOn_) return 0;
  if (music) Mix_HaltChannel(kMusicChannel);  // never two tunes at once
  const int on = StartOn(-1, *c, music ? volume * musicGain_ : volume, loop);
  const uint64_t voice = on < 0 ? 0 : voiceOnChannel_[size_t(on)];
  if (music) {
    levelMusic_ = voice;
    // Kept without the gain so that it can be rescaled later: 0.8 under an ad plays at 0.2, then
    // returns to 0.8.
    levelMusicVolume_ = volume;
  }
  return voice;
}

int MixerAudio::ChannelOf(uint64_t voice) const {
  if (voice == 0) return -1;
  for (size_t ch = 0; ch < voiceOnChannel_.size(); ++ch)
    if (voiceOnChannel_[ch] == voice) return int(ch);
  return -1;
}

void MixerAudio::Stop(uint64_t voice) {
  const int ch = ChannelOf(voice);
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  voiceOnChannel_[size_t(ch)] = 0;
}

bool MixerAudio::IsPlaying(uint64_t voice) const {
  const int ch = ChannelOf(voice);
  // An entry outlives a clip that ends by itself, so the mixer has to be asked as well.
  return ch >= 0 && Mix_Playing(ch) != 0;
}

void MixerAudio::SetVolume(uint64_t voice, float volume) {
  if (voice != 0 && voice == levelMusic_) {
    levelMusicVolume_ = volume;
    volume *= musicGain_;
  }
  if (const int ch = ChannelOf(voice); ch >= 0) Mix_Volume(ch, MixVolume(volume));
}

bool MixerAudio::PlayCue(std::string_view clip, float volume) {
  if (!soundOn_) return false;
  const Clip* c = Find(clip);
  return c && StartOn(-1, *c, volume, false) >= 0;
}

void MixerAudio::StartMusic(float volume) {
  musicVolume_ = volume;
  if (const Clip* c = Find("music")) StartOn(kMusicChannel, *c, volume * musicGain_, true);
}

void MixerAudio::ApplySwitches(bool adShowing) {
  const float gain = !engine::Audio::musicOn() ? 0.0f : (adShowing ? 0.25f : 1.0f);
  if (gain != musicGain_) {
    musicGain_ = gain;
    if (musicVolume_ >= 0.0f) Mix_Volume(kMusicChannel, MixVolume(musicVolume_ * gain));
    if (const int ch = ChannelOf(levelMusic_); ch >= 0) Mix_Volume(ch, MixVolume(levelMusicVolume_ * gain));
  }
  const bool soundOn = engine::Audio::soundOn();
  // Acts only on the change from on to off. Both kinds of music are spared, and Stop ignores the 0
  // of an unused channel.
  if (soundOn_ && !soundOn)
    for (size_t ch = 0; ch < voiceOnChannel_.size(); ++ch)
      if (int(ch) != kMusicChannel && voiceOnChannel_[ch] != levelMusic_) Stop(voiceOnChannel_[ch]);
  soundOn_ = soundOn;
}

void MixerAudio::KeepMusic() {
  if (musicVolume_ < 0.0f || IsPlaying(levelMusic_) || Mix_Playing(kMusicChannel)) return;
  levelMusic_ = 0;
  StartMusic(musicVolume_);
}

void MixerAudio::SetMuted(bool muted) {
  muted_ = muted;
  // Leaves the channel volumes alone, so everything plays on unheard and unmuting restores the
  // levels.
  Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

// ---- cues ----

void SoundCues::Clear() {
  heroWas_.reset();
  walked_ = 0.0f;
  victoryShown_ = false;
}

void SoundCues::Update(MixerAudio& audio, const renderer::Happenings& happened) {
  audio.KeepMusic();
  if (const int scene = engine::World::Get().activeSceneHandle(); scene != scene_) {
    Clear();
    scene_ = scene;
  }
  // Many pick-ups in one frame would pile up the same clip: five coins give three chimes.
  for (int i = 0; i < std::min(happened.coins, 3); ++i) audio.PlayCue("coin", 0.8f);
  for (int i = 0; i < std::min(happened.keys, 2); ++i) audio.PlayCue("key", 0.8f);
  if (happened.gates > 0) audio.PlayCue("gate", 0.8f);

  // A footstep every stride the hero covers on the ground; teleports and respawns are no stride.
  const engine::GameObject* hero = engine::World::Get().FindWithTag(hushwing::kPlayerTag);
  const auto* controller = hero ? hero->GetComponent<engine::CharacterController>() : nullptr;
  if (controller && controller->enabled()) {
    const glm::vec3 at = hero->transform().position();
    if (heroWas_) {
      const float moved = glm::length(glm::vec2(at.x - heroWas_->x, at.z - heroWas_->z));
      // A jump of a metre or more in one frame is dropped, as is movement in the air. The position
      // is still stored below, so the next frame measures from the new place.
      if (moved < 1.0f && controller->isGrounded()) walked_ += moved;
    }
    heroWas_ = at;
    constexpr float kStride = 0.7f;
    if (walked_ >= kStride) {
      // Carries the remainder over: 0.65 walked plus 0.2 makes 0.85, which plays one step and
      // leaves 0.15.
      walked_ = std::fmod(walked_, kStride);
      audio.PlayCue("step", 0.5f);
    }
  } else {
    heroWas_.reset();
  }

  const bool shown = renderer::VictoryShown();
  // Plays only on the frame the panel appears, not while it stays up.
  if (shown && !victoryShown_) audio.PlayCue("victory", 0.9f);
  victoryShown_ = shown;
}

}  // namespace hushwing::desktop
