/*
 * Synthesizes the game's short sound clips and its music loop as mono float samples. MakeSound
 * looks a name up in kMakers and calls that entry's function, which mixes Note voices and filtered
 * noise into a Track and ends with Master. Since Master rescales the whole mix, the gains inside a
 * clip only set the balance between its parts. The noise seeds are fixed, so the same name and
 * rate give the same samples again, and nothing is cached between calls.
 */
#include "app/desktop/sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace hushwing::desktop {

namespace {

constexpr float kTau = 6.2831853f;

enum class Wave { Sine, Triangle, Square, Saw };

// The floor wraps a phase of any size into [0, 1), so callers can let it grow. The triangle starts
// at its top (t = 0 gives 1, 0.25 gives 0, 0.5 gives -1) and the saw at -1, so a note relies on
// its attack to hide that jump from silence.
float Oscillate(Wave wave, float phase) {  // phase in turns
  const float t = phase - std::floor(phase);
  switch (wave) {
    case Wave::Sine: return std::sin(kTau * t);
    case Wave::Triangle: return 4.0f * std::abs(t - 0.5f) - 1.0f;
    case Wave::Square: return std::tanh(4.0f * std::sin(kTau * t)) * 0.8f;  // rounded edges, less harsh
    case Wave::Saw: return 2.0f * t - 1.0f;
  }
  return 0.0f;
}

// One voice: frequency gliding from `from` to `to` (exponentially), a linear attack, an
// exponential decay and a short fade at the end so no note ends in a click.
struct Note {
  float start = 0.0f, length = 0.1f;  // seconds
  float from = 440.0f, to = 0.0f;     // Hz; `to` 0 holds `from`
  Wave wave = Wave::Sine;
  float gain = 0.5f;
  // Decay is a time constant counted from the note's start, not from the end of the attack: after
  // that many seconds the level is down to about 37%. A slow attack therefore never reaches full
  // gain; 0.1 with a decay of 0.5 peaks near 82%.
  float attack = 0.005f, decay = 0.2f;  // seconds
  float vibrato = 0.0f;                 // depth in semitones at 6 Hz
};

// A mixing buffer for one clip. Add and Noise sum into it in any order, and Master comes last
// because it moves the buffer out.
class Track {
 public:
  // Starts as silence and holds at least one sample, however short the clip.
  Track(int rate, float seconds) : rate_(rate), samples_(size_t(std::max(1.0f, seconds * float(rate))), 0.0f) {}

  // Mixes one voice in. Whatever runs past the end of the track is dropped, without the closing
  // fade, so a clip has to be long enough for its last note. `from` must be above zero, as the
  // glide divides by it.
  void Add(const Note& n) {
    const size_t first = size_t(n.start * float(rate_));
    const size_t count = size_t(n.length * float(rate_));
    const float to = n.to > 0.0f ? n.to : n.from;
    // Short notes fade over a quarter of their length instead of 10 ms: a 0.03 s note fades over
    // its last 7.5 ms.
    const float fade = std::min(0.01f, n.length * 0.25f);
    double phase = 0.0;
    for (size_t i = 0; i < count && first + i < samples_.size(); ++i) {
      const float t = float(i) / float(rate_);
      // Equal times give equal pitch ratios: 150 Hz gliding to 90 Hz passes about 116 Hz at half
      // time, not 120.
      const float glide = n.from * std::pow(to / n.from, t / n.length);
      const float wobble = n.vibrato > 0.0f ? std::exp2(n.vibrato / 12.0f * std::sin(kTau * 6.0f * t)) : 1.0f;
      // The phase is accumulated step by step because the frequency changes with each sample;
      // multiplying the current frequency by t would bend the pitch wrongly during a glide or
      // vibrato.
      phase += double(glide * wobble) / double(rate_);
      const float env = std::min(1.0f, t / std::max(n.attack, 1e-4f)) * std::exp(-t / std::max(n.decay, 1e-4f)) *
                        std::min(1.0f, (n.length - t) / fade);
      samples_[first + i] += n.gain * env * Oscillate(n.wave, float(phase));
    }
  }

  // Noise through a one-pole low-pass whose cut-off glides from `from` to `to` Hz.
  void Noise(float start, float length, float gain, float decay, float from, float to, uint32_t seed) {
    // Both cut-offs, the length and the decay must be above zero, since they are divided by or
    // raised to a power here without the floors that Add uses.
    const size_t first = size_t(start * float(rate_));
    const size_t count = size_t(length * float(rate_));
    const float fade = std::min(0.004f, length * 0.25f);
    float low = 0.0f;
    for (size_t i = 0; i < count && first + i < samples_.size(); ++i) {
      const float t = float(i) / float(rate_);
      // A linear congruential generator; the unsigned overflow is its modulus. Dropping the low 8
      // bits leaves 24, which a float holds exactly, and the next line maps them to [-1, 1).
      seed = seed * 1664525u + 1013904223u;
      const float white = float(seed >> 8) / float(1u << 23) - 1.0f;
      const float cut = from * std::pow(to / from, t / length);
      // Turns the cut-off into the filter's step towards the new sample: 1400 Hz at 44100 samples
      // per second gives about 0.18. A higher cut-off moves the step towards 1, which passes the
      // noise nearly unfiltered.
      const float a = 1.0f - std::exp(-kTau * cut / float(rate_));
      low += a * (white - low);
      const float env = std::exp(-t / decay) * std::min(1.0f, (length - t) / fade) * std::min(1.0f, t / 0.002f);
      samples_[first + i] += gain * env * low;
    }
  }

  // Scales to the given loudness, then holds every peak under the ceiling; silence stays silence.
  std::vector<float> Master(float loudness) {
    const float now = Loudness(samples_, rate_);
    // Returning here also keeps the divisions below from meeting zero, since a loudness above zero
    // means some sample is not zero.
    if (now <= 0.0f) return std::move(samples_);
    float gain = loudness / now;
    float most = 0.0f;
    for (float s : samples_) most = std::max(most, std::abs(s));
    // The ceiling wins over the loudness, so a spiky clip may end up quieter than asked. With
    // loudness 0.05, a peak of 0.6 and a target of 0.1, the gain would be 2 and the peak 1.2; it
    // is held to 0.891 / 0.6, about 1.49.
    gain = std::min(gain, kPeakCeiling / most);
    for (float& s : samples_) s *= gain;
    return std::move(samples_);
  }

 private:
  int rate_;
  // Sums may pass 1 while parts are being added; only Master brings them into range.
  std::vector<float> samples_;
};

// Equal-tempered pitch of a MIDI note number.
float Pitch(int midi) { return 440.0f * std::exp2(float(midi - 69) / 12.0f); }

// At 0.09 s this clip is shorter than the loudness window, so it is measured as if padded with
// silence and comes out slightly louder than its target over its own length.
std::vector<float> Step(int rate) {
  Track t(rate, 0.09f);
  t.Noise(0.0f, 0.09f, 1.0f, 0.025f, 1400.0f, 300.0f, 7);
  t.Add({.start = 0.0f, .length = 0.06f, .from = 150.0f, .to = 90.0f, .gain = 0.5f, .decay = 0.02f});
  return t.Master(kCueLoudness);
}

std::vector<float> Coin(int rate) {  // the classic two-note "ding-ding" up a fourth
  Track t(rate, 0.45f);
  t.Add({.start = 0.0f, .length = 0.07f, .from = Pitch(83), .wave = Wave::Square, .gain = 0.4f, .decay = 0.2f});
  t.Add({.start = 0.07f, .length = 0.38f, .from = Pitch(88), .wave = Wave::Square, .gain = 0.4f, .decay = 0.14f});
  // A quiet sine an octave above the second note, started with it to brighten it.
  t.Add({.start = 0.07f, .length = 0.38f, .from = Pitch(100), .gain = 0.15f, .decay = 0.1f});
  return t.Master(kCueLoudness);
}

std::vector<float> Key(int rate) {  // a bright rising arpeggio with a bell on top
  Track t(rate, 0.7f);
  const int notes[] = {84, 88, 91, 96};
  // The notes start 0.06 s apart but last 0.45 s, so they ring together as a chord. The last ends
  // at 0.63 s and the bell at 0.69 s, just inside the 0.7 s track.
  for (int i = 0; i < 4; ++i)
    t.Add({.start = 0.06f * float(i),
           .length = 0.45f,
           .from = Pitch(notes[i]),
           .wave = Wave::Triangle,
           .gain = 0.4f,
           .decay = 0.15f});
  t.Add({.start = 0.24f, .length = 0.45f, .from = Pitch(108), .gain = 0.2f, .decay = 0.12f});
  return t.Master(kCueLoudness);
}

std::vector<float> Click(int rate) {  // a switch: a sharp tick and a lower clack
  Track t(rate, 0.14f);
  t.Noise(0.0f, 0.02f, 1.0f, 0.004f, 6000.0f, 3000.0f, 11);
  t.Add({.start = 0.0f,
         .length = 0.05f,
         .from = 2200.0f,
         .to = 1400.0f,
         .wave = Wave::Square,
         .gain = 0.3f,
         .attack = 0.001f,
         .decay = 0.012f});
  t.Add({.start = 0.05f,
         .length = 0.09f,
         .from = 700.0f,
         .to = 500.0f,
         .wave = Wave::Triangle,
         .gain = 0.5f,
         .attack = 0.001f,
         .decay = 0.025f});
  return t.Master(kCueLoudness);
}

std::vector<float> Gate(int rate) {  // iron sliding: a low grinding rumble and a clank at the end
  Track t(rate, 0.8f);
  t.Add({.start = 0.0f,
         .length = 0.6f,
         .from = 70.0f,
         .to = 55.0f,
         .wave = Wave::Saw,
         .gain = 0.35f,
         .attack = 0.05f,
         .decay = 0.5f,
         .vibrato = 0.6f});
  t.Noise(0.0f, 0.6f, 0.6f, 0.5f, 500.0f, 250.0f, 23);
  // The clank begins 0.05 s before the rumble ends, so the two overlap without a gap.
  t.Add({.start = 0.55f,
         .length = 0.25f,
         .from = 330.0f,
         .wave = Wave::Square,
         .gain = 0.3f,
         .attack = 0.001f,
         .decay = 0.05f});
  t.Add({.start = 0.55f, .length = 0.25f, .from = 497.0f, .gain = 0.3f, .attack = 0.001f, .decay = 0.08f});
  return t.Master(kCueLoudness);
}

std::vector<float> Teleport(int rate) {  // a shimmering sweep up
  Track t(rate, 0.6f);
  t.Add({.start = 0.0f,
         .length = 0.6f,
         .from = 300.0f,
         .to = 1800.0f,
         .gain = 0.4f,
         .attack = 0.05f,
         .decay = 0.4f,
         .vibrato = 1.0f});
  // Both voices rise by a factor of six with the same vibrato, so this one stays at 1.5 times the
  // first throughout. Changing only one end would make the interval drift.
  t.Add({.start = 0.0f,
         .length = 0.6f,
         .from = 450.0f,
         .to = 2700.0f,
         .wave = Wave::Triangle,
         .gain = 0.2f,
         .attack = 0.05f,
         .decay = 0.3f,
         .vibrato = 1.0f});
  return t.Master(kCueLoudness);
}

std::vector<float> Shock(int rate) {  // a crackling electric buzz
  Track t(rate, 0.7f);
  // Two semitones of vibrato swing this voice between about 98 and 123 Hz, which gives the buzz
  // its unsteadiness.
  t.Add({.start = 0.0f,
         .length = 0.7f,
         .from = 110.0f,
         .wave = Wave::Saw,
         .gain = 0.5f,
         .attack = 0.002f,
         .decay = 0.4f,
         .vibrato = 2.0f});
  t.Add({.start = 0.0f,
         .length = 0.7f,
         .from = 220.0f,
         .to = 180.0f,
         .wave = Wave::Square,
         .gain = 0.25f,
         .attack = 0.002f,
         .decay = 0.3f});
  // Bursts of 0.06 s every 0.1 s leave gaps that make the crackle; separate seeds keep them from
  // being copies of one another.
  for (int k = 0; k < 6; ++k) t.Noise(0.1f * float(k), 0.06f, 0.9f, 0.02f, 7000.0f, 3000.0f, 31u + uint32_t(k));
  return t.Master(kCueLoudness);
}

std::vector<float> Caught(int rate) {  // a sting and a falling "wah-wah"
  Track t(rate, 1.0f);
  t.Add({.start = 0.0f,
         .length = 0.15f,
         .from = Pitch(84),
         .wave = Wave::Square,
         .gain = 0.35f,
         .attack = 0.001f,
         .decay = 0.08f});
  t.Add({.start = 0.0f,
         .length = 0.15f,
         .from = Pitch(90),
         .wave = Wave::Square,
         .gain = 0.25f,
         .attack = 0.001f,
         .decay = 0.08f});
  t.Add({.start = 0.2f,
         .length = 0.3f,
         .from = Pitch(67),
         .to = Pitch(65),
         .wave = Wave::Square,
         .gain = 0.4f,
         .attack = 0.02f,
         .decay = 0.3f});
  // Starts just as the previous note ends and falls further, five semitones against two.
  t.Add({.start = 0.5f,
         .length = 0.5f,
         .from = Pitch(64),
         .to = Pitch(59),
         .wave = Wave::Square,
         .gain = 0.4f,
         .attack = 0.02f,
         .decay = 0.35f,
         .vibrato = 0.4f});
  return t.Master(kCueLoudness);
}

std::vector<float> Crash(int rate) {  // a thump and a burst of noise
  Track t(rate, 0.6f);
  t.Noise(0.0f, 0.6f, 1.0f, 0.18f, 4000.0f, 400.0f, 41);
  t.Add({.start = 0.0f, .length = 0.3f, .from = 120.0f, .to = 45.0f, .gain = 0.8f, .attack = 0.001f, .decay = 0.1f});
  return t.Master(kCueLoudness);
}

std::vector<float> Exit(int rate) {  // reaching the exit: a quick rising whoosh and chime
  Track t(rate, 0.5f);
  t.Noise(0.0f, 0.3f, 0.6f, 0.15f, 400.0f, 3000.0f, 53);
  t.Add({.start = 0.15f, .length = 0.35f, .from = Pitch(91), .wave = Wave::Triangle, .gain = 0.4f, .decay = 0.15f});
  return t.Master(kCueLoudness);
}

std::vector<float> Victory(int rate) {  // a short fanfare: up the major chord and a held top note
  Track t(rate, 1.4f);
  const int notes[] = {72, 76, 79};
  for (int i = 0; i < 3; ++i) {
    t.Add({.start = 0.12f * float(i),
           .length = 0.14f,
           .from = Pitch(notes[i]),
           .wave = Wave::Square,
           .gain = 0.35f,
           .decay = 0.2f});
  }
  // The chord enters at 0.38 s, exactly when the third step ends (0.24 + 0.14). Note 84 carries
  // the tune as the louder square; the other two support it as softer triangles.
  for (int n : {84, 79, 76}) {
    t.Add({.start = 0.38f,
           .length = 1.0f,
           .from = Pitch(n),
           .wave = n == 84 ? Wave::Square : Wave::Triangle,
           .gain = n == 84 ? 0.35f : 0.25f,
           .attack = 0.01f,
           .decay = 0.6f,
           .vibrato = 0.15f});
  }
  return t.Master(kCueLoudness);
}

// A sneaky loop in A minor, 16 beats at 104 per minute: a plucked bass, a tip-toe melody and soft
// off-beat ticks. Every note dies away inside the loop, so it repeats without a seam.
std::vector<float> Music(int rate) {
  // About 0.577 s, which makes the loop about 9.23 s long. A note added near the end must finish
  // before that, or it is cut off at the seam.
  constexpr float kBeat = 60.0f / 104.0f;
  Track t(rate, 16.0f * kBeat);
  const int bass[16] = {45, 0, 52, 0, 45, 0, 52, 0, 41, 0, 48, 0, 43, 0, 50, 52};
  for (int b = 0; b < 16; ++b) {
    // A 0 is a rest, not MIDI note 0; the tick below still sounds on such beats.
    if (bass[b])
      t.Add({.start = float(b) * kBeat,
             .length = kBeat * 0.9f,
             .from = Pitch(bass[b]),
             .wave = Wave::Triangle,
             .gain = 0.5f,
             .attack = 0.005f,
             .decay = 0.25f});
    t.Noise((float(b) + 0.5f) * kBeat, 0.05f, 0.12f, 0.015f, 8000.0f, 6000.0f, 61u + uint32_t(b));
  }
  // Eighth notes; 0 rests.
  const int melody[32] = {69, 0, 72, 0, 76, 0, 75, 76, 0, 0, 72, 0, 69, 0, 0,  0,
                          65, 0, 69, 0, 72, 0, 71, 72, 0, 0, 74, 0, 71, 0, 68, 0};
  // Each step is half a beat, so index 6 starts at beat 3, about 1.73 s. Notes last 0.45 of a beat
  // and so end before the next step. The table is written an octave below what sounds: 69 is
  // played as 81, or 880 Hz.
  for (int e = 0; e < 32; ++e) {
    if (!melody[e]) continue;
    t.Add({.start = float(e) * kBeat * 0.5f,
           .length = kBeat * 0.45f,
           .from = Pitch(melody[e] + 12),
           .wave = Wave::Sine,
           .gain = 0.25f,
           .attack = 0.004f,
           .decay = 0.12f});
  }
  return t.Master(kMusicLoudness);
}

std::vector<float> Chirp(int rate) {  // a small bird: two quick rising whistles
  Track t(rate, 0.35f);
  for (int k = 0; k < 2; ++k)
    t.Add({.start = 0.14f * float(k),
           .length = 0.12f,
           .from = 2600.0f,
           .to = 4200.0f,
           .gain = 0.5f,
           .attack = 0.01f,
           .decay = 0.06f,
           .vibrato = 0.5f});
  return t.Master(kCueLoudness);
}

std::vector<float> Crate(int rate) {  // wood knocked over: a hollow thud and a rattle
  Track t(rate, 0.5f);
  t.Add({.start = 0.0f,
         .length = 0.25f,
         .from = 180.0f,
         .to = 110.0f,
         .wave = Wave::Triangle,
         .gain = 0.7f,
         .attack = 0.001f,
         .decay = 0.07f});
  // The knocks grow quieter and closer together, at 0, 0.18 and 0.3 s, like something settling.
  t.Noise(0.0f, 0.12f, 0.7f, 0.04f, 2500.0f, 800.0f, 71);
  t.Noise(0.18f, 0.1f, 0.4f, 0.03f, 2000.0f, 700.0f, 73);
  t.Noise(0.3f, 0.08f, 0.25f, 0.02f, 2000.0f, 700.0f, 79);
  return t.Master(kCueLoudness);
}

std::vector<float> Crickets(int rate) {  // a night field: bursts of high, fast chirping
  Track t(rate, 1.6f);
  // Each burst lasts 0.15 s of its 0.4 s slot and sits 150 Hz above the one before. The silence
  // after the last burst is the same 0.25 s as between bursts, so playing the clip back to back
  // keeps the rhythm.
  for (int burst = 0; burst < 4; ++burst)
    for (int k = 0; k < 4; ++k)
      t.Add({.start = 0.4f * float(burst) + 0.04f * float(k),
             .length = 0.03f,
             .from = 4400.0f + 150.0f * float(burst),
             .gain = 0.4f,
             .attack = 0.003f,
             .decay = 0.02f});
  return t.Master(kCueLoudness);
}

std::vector<float> Power(int rate) {  // a light switched on: a click and a rising hum
  Track t(rate, 0.6f);
  t.Noise(0.0f, 0.02f, 0.8f, 0.005f, 6000.0f, 3000.0f, 83);
  t.Add({.start = 0.02f,
         .length = 0.58f,
         .from = 60.0f,
         .to = 120.0f,
         .wave = Wave::Saw,
         .gain = 0.35f,
         .attack = 0.1f,
         .decay = 0.5f});
  // Two octaves above the saw, and rising by an octave along with it.
  t.Add({.start = 0.02f, .length = 0.58f, .from = 240.0f, .to = 480.0f, .gain = 0.2f, .attack = 0.1f, .decay = 0.4f});
  return t.Master(kCueLoudness);
}

std::vector<float> Squeak(int rate) {  // a rubber toy: up and back down
  Track t(rate, 0.3f);
  t.Add({.start = 0.0f,
         .length = 0.12f,
         .from = 900.0f,
         .to = 1600.0f,
         .wave = Wave::Square,
         .gain = 0.4f,
         .attack = 0.005f,
         .decay = 0.1f,
         .vibrato = 1.5f});
  t.Add({.start = 0.12f,
         .length = 0.18f,
         .from = 1500.0f,
         .to = 1000.0f,
         .wave = Wave::Square,
         .gain = 0.35f,
         .attack = 0.005f,
         .decay = 0.1f,
         .vibrato = 1.5f});
  return t.Master(kCueLoudness);
}

std::vector<float> Unlock(int rate) {  // a lock opening: two mechanical clicks and a bright ring
  Track t(rate, 0.6f);
  for (float at : {0.0f, 0.08f}) {
    // The seed follows the start time, so the two clicks get different noise.
    t.Noise(at, 0.025f, 0.9f, 0.006f, 7000.0f, 3000.0f, 89u + uint32_t(at * 100));
    t.Add({.start = at,
           .length = 0.04f,
           .from = 1800.0f,
           .wave = Wave::Square,
           .gain = 0.3f,
           .attack = 0.001f,
           .decay = 0.01f});
  }
  t.Add({.start = 0.14f, .length = 0.46f, .from = Pitch(93), .wave = Wave::Triangle, .gain = 0.4f, .decay = 0.18f});
  return t.Master(kCueLoudness);
}

struct Maker {
  std::string_view name;
  std::vector<float> (*make)(int rate);
};

// The size is written out by hand and must grow with the list. If it were larger than the list,
// the spare entries would have an empty name and a null function, which MakeSound would call for
// an empty name.
constexpr std::array<Maker, 19> kMakers{{{"step", Step},
                                         {"coin", Coin},
                                         {"key", Key},
                                         {"click", Click},
                                         {"gate", Gate},
                                         {"teleport", Teleport},
                                         {"shock", Shock},
                                         {"caught", Caught},
                                         {"crash", Crash},
                                         {"exit", Exit},
                                         {"victory", Victory},
                                         {"chirp", Chirp},
                                         {"crate", Crate},
                                         {"crickets", Crickets},
                                         {"power", Power},
                                         {"squeak", Squeak},
                                         {"unlock", Unlock},
                                         {"music", Music},
                                         {"theme", Music}}};

// Built from kMakers at compile time, so the two lists cannot drift apart. Its static storage
// keeps the span returned by SoundNames valid for the whole run.
constexpr std::array<std::string_view, kMakers.size()> kNames = [] {
  std::array<std::string_view, kMakers.size()> names{};
  for (size_t i = 0; i < kMakers.size(); ++i) names[i] = kMakers[i].name;
  return names;
}();

}  // namespace

// Slides a 100 ms window over the clip and keeps the largest sum of squares, in one pass. The
// window is at least one sample, so the division holds for very low rates.
float Loudness(std::span<const float> samples, int rate) {
  const size_t window = std::max<size_t>(1, size_t(rate) / 10);
  if (samples.size() <= window) {
    double sum = 0.0;
    for (float s : samples) sum += double(s) * s;
    // Divides by the window rather than the clip's size, which is what counts the shortfall as
    // silence: a single sample of 1 in a window of 10 gives about 0.316.
    return samples.empty() ? 0.0f : float(std::sqrt(sum / double(window)));
  }
  double sum = 0.0, most = 0.0;
  for (size_t i = 0; i < samples.size(); ++i) {
    sum += double(samples[i]) * samples[i];
    // Drops the sample that has just left the window. With a window of 3, index 3 removes sample 0
    // and the sum covers 1 to 3; the check below skips windows that are not yet full.
    if (i >= window) sum -= double(samples[i - window]) * samples[i - window];
    if (i + 1 >= window) most = std::max(most, sum);
  }
  // Repeated adding and subtracting can leave rounding error, so the sum is kept from going below
  // zero before the root.
  return float(std::sqrt(std::max(most, 0.0) / double(window)));
}

std::span<const std::string_view> SoundNames() { return kNames; }

std::vector<float> MakeSound(std::string_view name, int rate) {
  // A rate out of range gives the same empty result as an unknown name. The upper bound also
  // limits memory: the music at 192000 is about 1.8 million samples.
  if (rate < 8000 || rate > 192000) return {};
  for (const Maker& m : kMakers)
    if (m.name == name) return m.make(rate);
  return {};
}

}  // namespace hushwing::desktop
