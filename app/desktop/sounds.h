// The game's sounds, made here from oscillators, noise and envelopes rather than shipped as files.
// Free of SDL, so tests can check them as plain samples.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace hushwing::desktop {

constexpr int kSoundRate = 44100;

// Mastering: no clip peaks above -1 dBFS, every cue is as loud as the others (so none drowns
// another, and a few at once stay under full scale) and the music sits 8 dB under them.
// Loudness is the RMS of a clip's loudest 100 ms (a clip shorter than that counts as padded
// with silence).
constexpr float kPeakCeiling = 0.891f;   // -1 dBFS
constexpr float kCueLoudness = 0.1f;     // -20 dBFS
constexpr float kMusicLoudness = 0.04f;  // -28 dBFS
float Loudness(std::span<const float> samples, int rate = kSoundRate);

// Every clip name the game can play: the ones content gives its audio sources and the cues the
// player adds (steps, pick-ups, gates, victory, music).
std::span<const std::string_view> SoundNames();

// The named clip as mono samples in [-1, 1] at `rate` per second; empty for a name it does not know.
// "music" (and "theme", a level's own name for it) is a loop: its end runs into its start without a
// click.
std::vector<float> MakeSound(std::string_view name, int rate = kSoundRate);

}  // namespace hushwing::desktop
