/*
 * Plays clips for sources through one current backend, and supplies the headless backend, which
 * makes no sound but keeps books. A source checks that it may play, stops its old voice and keeps
 * the id the backend returns, 0 meaning no voice; later stops and volume changes go through that
 * id. The current backend and the music and sound switches sit in one static state, made on first
 * use and hooked to the world's reset.
 */
#include "engine/media/audio.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

void FieldTraits<AudioClip>::Read(const nlohmann::json& j, AudioClip& v, ReadContext& ctx) {
  if (j.is_null()) {
    v = AudioClip{};
    return;
  }
  if (!j.is_string()) ctx.Fail(std::string("expected a clip name or null, found ") + j.type_name());
  v.name = j.get<std::string>();
}

nlohmann::json FieldTraits<AudioClip>::Write(const AudioClip& v) {
  return v.empty() ? nlohmann::json(nullptr) : nlohmann::json(v.name);
}

// ---------------------------------------------------------------------------------------------
// Headless backend

void HeadlessAudio::Append(Record record) {
  // At 4096 records the oldest 2048 go in one erase, so the costly shift comes once in 2048
  // appends, and the size never passes the capacity reserved in the constructor.
  if (records_.size() >= kRecordLimit) records_.erase(records_.begin(), records_.begin() + kRecordLimit / 2);
  records_.push_back(std::move(record));
}

uint64_t HeadlessAudio::Play(const AudioClip& clip, float volume, bool loop, const AudioSource& source) {
  const double now = Time::realtimeSinceStartupAsDouble();
  auto it = lengths_.find(clip.name);
  const double length = it != lengths_.end() ? it->second : defaultLength;
  // One-shot voices that have ended are swept out here; looping ones stay until Stop or Clear.
  std::erase_if(voices_, [&](const Voice& v) { return !v.loop && v.end <= now; });
  // Ids count up from 1, so 0 stays free to mean no voice. Clear keeps the counter, so an id from
  // before it cannot match a later voice.
  voices_.push_back(Voice{++lastVoice_, now + length, loop, clip.name, source.gameObject().name()});
  Append(Record{Record::Kind::Play, clip.name, source.gameObject().name(), volume, loop, now});
  return lastVoice_;
}

void HeadlessAudio::Stop(uint64_t voice) {
  auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
  if (it == voices_.end()) return;
  const double now = Time::realtimeSinceStartupAsDouble();
  Voice stopped = std::move(*it);
  voices_.erase(it);
  // A one-second clip stopped 1.5 s after its start leaves no Stop record; stopped at 0.4 s, it
  // does.
  if (!stopped.loop && stopped.end <= now) return;  // it had already ended
  Append(Record{Record::Kind::Stop, std::move(stopped.clip), std::move(stopped.source), 0.0f, stopped.loop, now});
}

bool HeadlessAudio::IsPlaying(uint64_t voice) const {
  const double now = Time::realtimeSinceStartupAsDouble();
  for (const Voice& v : voices_)
    if (v.id == voice) return v.loop || now < v.end;
  return false;
}

int HeadlessAudio::PlayCount(std::string_view clip) const {
  int n = 0;
  for (const Record& r : records_)
    if (r.kind == Record::Kind::Play && (clip.empty() || r.clip == clip)) ++n;
  return n;
}

void HeadlessAudio::Clear() {
  records_.clear();
  voices_.clear();
}

// ---------------------------------------------------------------------------------------------
// Backend selection

namespace {
struct AudioState {
  std::shared_ptr<HeadlessAudio> headless = std::make_shared<HeadlessAudio>();
  std::shared_ptr<AudioBackend> current = headless;
  bool musicOn = true, soundOn = true;
};

AudioState& State() {
  static AudioState state;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    World::OnReset([] {
      // The reset keeps the installed backend and the clip lengths; records, voices and the two
      // switches go back to their start.
      state.headless->Clear();
      state.musicOn = state.soundOn = true;
    }).Release();
  }
  return state;
}
}  // namespace

AudioBackend& Audio::backend() { return *State().current; }

void Audio::SetBackend(std::shared_ptr<AudioBackend> backend) {
  AudioState& s = State();
  s.current = backend ? std::move(backend) : s.headless;
}

HeadlessAudio* Audio::headless() {
  AudioState& s = State();
  return s.current == s.headless ? s.headless.get() : nullptr;
}

void Audio::SetMusicOn(bool on) { State().musicOn = on; }
void Audio::SetSoundOn(bool on) { State().soundOn = on; }
bool Audio::musicOn() { return State().musicOn; }
bool Audio::soundOn() { return State().soundOn; }

// ---------------------------------------------------------------------------------------------
// AudioSource

void AudioSource::set_volume(float v) {
  // std::clamp would let NaN through, so a value that is not finite becomes 0 first, infinity
  // included.
  volume_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  if (voice_) Audio::backend().SetVolume(voice_, volume_);
}

bool AudioSource::CanPlay() {
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("Can not play a disabled audio source", this);
    return false;
  }
  if (clip.empty()) {
    if (!warnedNoClip_) Debug::LogWarning("AudioSource on '" + gameObject().name() + "' has no clip to play", this);
    warnedNoClip_ = true;
    return false;
  }
  return true;
}

void AudioSource::Play() {
  if (!CanPlay()) return;
  // Without this the old id would be overwritten, and a looping voice could no longer be stopped
  // through the source.
  Stop();
  voice_ = Audio::backend().Play(clip, volume(), loop, *this);
}

void AudioSource::PlayDetached() {
  // The id is dropped, so the source could not stop a loop later; hence the fixed false.
  if (CanPlay()) Audio::backend().Play(clip, volume(), false, *this);
}

void AudioSource::Stop() {
  if (voice_) Audio::backend().Stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const { return voice_ && Audio::backend().IsPlaying(voice_); }

void AudioSource::OnEnable() {
  Audio::backend();  // made now, with the level, rather than at the first play in some frame
  if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::Register(TypeBuilder<AudioSource>& type) {
  // "volume" is bound to the raw field, not to set_volume, so volume() clamps again on reading.
  type.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume_)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}

HUSHWING_COMPONENT(AudioSource) { AudioSource::Register(type); }

}  // namespace engine
