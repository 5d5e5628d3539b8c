// Audio: sources on objects play clips (by name) through one audio backend. The headless backend
// records what was played, in order, and counts a clip as playing for its length in real time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/field_traits.h"
#include "engine/core/object.h"

namespace engine {

class AudioSource;
template <typename T>
class TypeBuilder;

// A sound by name; content writes it as a string (or null for none).
struct AudioClip {
  std::string name;
  bool empty() const { return name.empty(); }
  friend bool operator==(const AudioClip&, const AudioClip&) = default;
};

template <>
struct FieldTraits<AudioClip> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "audio clip"; }
  static void Read(const nlohmann::json& j, AudioClip& v, ReadContext& ctx);
  static nlohmann::json Write(const AudioClip& v);
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Starts the clip from its beginning; returns a voice id, 0 when nothing could play.
  virtual uint64_t Play(const AudioClip& clip, float volume, bool loop, const AudioSource& source) = 0;
  virtual void Stop(uint64_t voice) = 0;
  virtual bool IsPlaying(uint64_t voice) const = 0;
  virtual void SetVolume(uint64_t /*voice*/, float /*volume*/) {}
};

class HeadlessAudio final : public AudioBackend {
 public:
  // The records are bounded and reserved whole, with room for a few voices: a play in a frame
  // allocates nothing (clip and object names short enough to be kept inline).
  HeadlessAudio() {
    records_.reserve(kRecordLimit);
    voices_.reserve(kVoiceRoom);
  }
  static constexpr size_t kVoiceRoom = 64;
  struct Record {
    enum class Kind { Play, Stop };
    Kind kind = Kind::Play;
    std::string clip;
    std::string source;  // the source's object name
    float volume = 1.0f;
    bool loop = false;
    double time = 0.0;  // real time since start-up
  };
  static constexpr size_t kRecordLimit = 4096;  // older records are dropped past this

  uint64_t Play(const AudioClip& clip, float volume, bool loop, const AudioSource& source) override;
  void Stop(uint64_t voice) override;
  bool IsPlaying(uint64_t voice) const override;

  const std::vector<Record>& records() const { return records_; }
  // Plays of one clip (or of all clips when empty) since the last Clear.
  int PlayCount(std::string_view clip = {}) const;
  void Clear();
  // How long a clip counts as playing; clips not set here last `defaultLength` seconds.
  void SetClipLength(const std::string& clip, double seconds) { lengths_[clip] = seconds; }
  double defaultLength = 1.0;

 private:
  struct Voice {
    uint64_t id = 0;
    double end = 0.0;
    bool loop = false;
    std::string clip, source;
  };
  void Append(Record record);
  std::vector<Record> records_;
  std::vector<Voice> voices_;
  std::unordered_map<std::string, double> lengths_;
  uint64_t lastVoice_ = 0;
};

class Audio {
 public:
  static AudioBackend& backend();
  // Null puts the headless backend back.
  static void SetBackend(std::shared_ptr<AudioBackend> backend);
  // The headless backend, or null while another one is installed. The world's reset clears it.
  static HeadlessAudio* headless();
  // The player's switches for the music and for every other sound. A backend that tells music
  // from the rest honours them as it plays and as they change; the world's reset turns both on.
  static void SetMusicOn(bool on);
  static void SetSoundOn(bool on);
  static bool musicOn();
  static bool soundOn();
};

class AudioSource : public Component {
 public:
  AudioClip clip;
  bool loop = false;
  bool playOnAwake = true;  // plays each time the source is enabled

  float volume() const { return volume_ < 0.0f ? 0.0f : (volume_ > 1.0f ? 1.0f : volume_); }  // in [0, 1]
  void set_volume(float v);

  // From the start of the clip; a source that is playing starts over.
  void Play();
  // The clip once, on a voice the source lets go of: it sounds to its end even when the source is
  // disabled or destroyed in the same frame (a chime on an object that removes itself).
  void PlayDetached();
  void Stop();
  bool isPlaying() const;

  void OnEnable() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

  static void Register(TypeBuilder<AudioSource>& type);

 private:
  bool CanPlay();

  float volume_ = 1.0f;
  uint64_t voice_ = 0;
  bool warnedNoClip_ = false;
};

}  // namespace engine
