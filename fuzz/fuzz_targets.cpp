#include "fuzz/fuzz_targets.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/headless/script.h"
#include "engine/core/autosave.h"
#include "engine/core/content.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/input/input_actions.h"
#include "game/flow/remote_values.h"
#include "platform/deployment_settings.h"
#include "platform/device_profile.h"
#include "platform/save_file.h"
#include "services/remote_config/remote_configs_sample.h"

namespace hushwing::fuzz {

namespace fs = std::filesystem;

namespace {

// A folder of this process's own, removed at exit; in memory where it can be, since every save
// and preferences write ends in an fsync.
fs::path ScratchParent() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path();
}

struct Scratch {
  fs::path dir = ScratchParent() / ("hushwing-fuzz-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const fs::path& ScratchDir() {
  static Scratch scratch;
  return scratch.dir;
}

std::string_view Text(Input input) { return {reinterpret_cast<const char*>(input.data()), input.size()}; }

void WriteFile(const fs::path& path, Input input) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
}

// A fresh, empty folder under the scratch folder.
fs::path EmptyFolder(const char* name) {
  fs::path dir = ScratchDir() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void Check(bool ok, const std::string& what) {
  if (!ok) throw FuzzCheckFailed(what);
}

// Well-formed UTF-8: no stray continuation byte, overlong form, surrogate or code point past
// U+10FFFF.
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = uint8_t(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = uint8_t(text[i + k]);
      if ((next >> 6) != 0x2) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// A reader quotes damaged bytes escaped, so what it says is always UTF-8.
void CheckUtf8(std::string_view text, const char* what) {
  if (IsUtf8(text)) return;
  std::string shown;
  for (char c : text) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(uint8_t(c)));
    shown += (c >= 0x20 && c < 0x7F) ? std::string(1, c) : std::string(escaped);
  }
  throw FuzzCheckFailed(std::string(what) + " is not UTF-8: " + shown);
}

// Keeps the first log line that is not UTF-8, for the check at the end of the entry.
class Utf8LogCheck final : public engine::LogSink {
 public:
  void Write(const engine::LogEntry& entry) override {
    std::lock_guard lock(mutex_);
    if (bad_.empty() && !IsUtf8(entry.message)) bad_ = entry.message;
  }
  std::string TakeBad() {
    std::lock_guard lock(mutex_);
    return std::exchange(bad_, {});
  }

 private:
  std::mutex mutex_;
  std::string bad_;
};

// The content folder the game ships, for scenes that instantiate its prefabs.
fs::path ShippedContent() {
  if (const char* env = std::getenv("HUSHWING_CONTENT")) return env;
  return HUSHWING_CONTENT_DIR;
}

template <typename T>
void TryLoad(const platform::SaveFile& save, const std::string& key, const T& fallback) {
  try {
    (void)save.Load(key, fallback);
  } catch (const platform::SaveFormatError& e) { CheckUtf8(e.what(), "a save file error"); }
}

// The log goes to the UTF-8 check alone; the scratch folder is made once.
Utf8LogCheck& LogCheck() {
  static const std::shared_ptr<Utf8LogCheck> check = [] {
    auto sink = std::make_shared<Utf8LogCheck>();
    engine::Debug::ClearSinks();
    engine::Debug::AddSink(sink);
    ScratchDir();
    return sink;
  }();
  return *check;
}

// Every entry runs through this: what it logged must be UTF-8 too.
template <void (*Entry)(Input)>
void Checked(Input input) {
  LogCheck().TakeBad();
  Entry(input);
  CheckUtf8(LogCheck().TakeBad(), "a log line");
}

}  // namespace

// Any bytes open as a store (damaged ones are set aside), every entry loads as every type or
// refuses with SaveFormatError, and a store synced over them reads back whole.
void FuzzSaveFile(Input input) {
  fs::path dir = EmptyFolder("save");
  fs::path path = dir / "game.hwsave";
  WriteFile(path, input);
  {
    platform::SaveFile save(path);
    for (const std::string& key : save.Keys()) {
      TryLoad(save, key, false);
      TryLoad(save, key, int32_t(0));
      TryLoad(save, key, int64_t(0));
      TryLoad(save, key, platform::DateTime{});
      TryLoad(save, key, std::vector<std::string>{});
    }
    save.Save("fuzz.marker", int32_t(7));
    Check(save.Sync(), "Sync failed over a fuzzed save file");
  }
  platform::SaveFile again(path);
  Check(again.setAsidePath().empty(), "a save file written by Sync was set aside at the next open");
  Check(again.Load("fuzz.marker", int32_t(0)) == 7, "the entry written by Sync did not read back");

  platform::SaveFile fresh(dir / "fresh.hwsave");
  try {
    fresh.WriteBytes(input);
  } catch (const platform::SaveFormatError& e) { CheckUtf8(e.what(), "a save file error"); }
}

// Any bytes load as preferences (a damaged file is set aside), and what Save writes over them
// reads back at the next start.
void FuzzPrefs(Input input) {
  fs::path path = EmptyFolder("prefs") / "prefs.json";
  WriteFile(path, input);
  engine::PlayerPrefs::Open(path.string());
  (void)engine::PlayerPrefs::GetInt("Coins");
  (void)engine::PlayerPrefs::GetFloat("Volume");
  (void)engine::PlayerPrefs::GetString("Name");
  engine::PlayerPrefs::SetInt("fuzz.marker", 7);
  Check(engine::PlayerPrefs::Save(), "Save failed over a fuzzed preferences file");
  engine::PlayerPrefs::Open(path.string());
  Check(engine::PlayerPrefs::GetInt("fuzz.marker") == 7, "preferences written by Save did not read back");
  engine::PlayerPrefs::Unload();
}

// The bytes as a scene or prefab file beside the shipped prefabs and scenes: it builds, or fails
// with ContentError.
void FuzzContent(Input input) {
  static const fs::path root = [] {
    fs::path dir = EmptyFolder("content");
    for (const char* folder : {"prefabs", "scenes", "input"})
      fs::create_directory_symlink(ShippedContent() / folder, dir / folder);
    fs::create_symlink(ShippedContent() / "build.json", dir / "build.json");
    return dir;
  }();
  WriteFile(root / "fuzz.json", input);
  engine::Content::set_root(root.string());
  engine::Content::ClearCache();
  try {
    engine::Content::Validate("fuzz.json");
  } catch (const engine::ContentError& e) { CheckUtf8(e.what(), "a content error"); }
  engine::Content::ClearCache();
}

void FuzzDeviceProfile(Input input) {
  try {
    (void)platform::ParseDeviceProfile(Text(input), "fuzz.json");
  } catch (const platform::ConfigFileError& e) { CheckUtf8(e.what(), "a settings error"); }
}

void FuzzDeploymentSettings(Input input) {
  auto noEnvironment = [](const char*) { return std::optional<std::string>(); };
  try {
    platform::DeploymentSettings settings = platform::ParseDeploymentSettings(Text(input), "fuzz.json", noEnvironment);
    (void)settings.RedactedText();
  } catch (const platform::ConfigFileError& e) { CheckUtf8(e.what(), "a settings error"); }
}

// The asset parses or fails with InputFormatError; a parsed one enables and disables.
void FuzzInputAsset(Input input) {
  std::unique_ptr<engine::InputActionAsset> asset;
  try {
    asset = engine::InputActionAsset::FromJson(Text(input), "fuzz.json");
  } catch (const engine::InputFormatError& e) {
    CheckUtf8(e.what(), "an input asset error");
    return;
  }
  asset->Enable();
  for (engine::InputAction* action : asset->actions()) action->Update(0.0);
  asset->Disable();
}

// Remote values are texts; each reader takes any text, and an integer it accepts prints back to
// the same number.
void FuzzRemoteValues(Input input) {
  std::string_view text = Text(input);
  if (std::optional<int> value = flow::ParseInt(text))
    Check(flow::ParseInt(std::to_string(*value)) == value, "an accepted integer does not read back");
  (void)flow::ParseIntList(text);
  try {
    (void)Vantor::ParseInt32(text);
  } catch (const Vantor::FormatError& e) { CheckUtf8(e.what(), "a remote value error"); }
}

// A script parses, or fails with "FILE:LINE: ..."; parsed steps are in time order.
void FuzzScript(Input input) {
  app::Script script;
  std::string error;
  if (!app::ParseScript(std::string(Text(input)), "fuzz.txt", script, error)) {
    Check(error.starts_with("fuzz.txt:"), "a script error does not name the file and line");
    CheckUtf8(error, "a script error");
    return;
  }
  const std::vector<app::ScriptStep>& steps = script.steps;
  for (size_t i = 1; i < steps.size(); ++i) Check(steps[i - 1].time <= steps[i].time, "script steps out of order");
}

namespace {

using Values = std::map<std::string, int>;

// What the preferences and a save file hold, read from the stores in memory.
struct Stores {
  Values prefs, saved;
  friend bool operator==(const Stores&, const Stores&) = default;
};

constexpr const char* kKeys[] = {"NumberOfCoins", "NumberOfLevel", "NewLevelId", "Chick"};

Stores Read(const platform::SaveFile& save) {
  Stores out;
  for (const char* key : kKeys) {
    if (engine::PlayerPrefs::HasKey(key)) out.prefs[key] = engine::PlayerPrefs::GetInt(key);
    if (save.HasKey(key)) out.saved[key] = save.Load(key, int32_t(0));
  }
  return out;
}

}  // namespace

// A run of changes to the preferences and the save file, frames, pauses, kills and relaunches.
// After a kill the next start finds what the stores last wrote, and nothing is left unwritten once
// its first frame end is kAutosaveDelay old.
void FuzzRelaunch(Input input) {
  const fs::path dir = EmptyFolder("relaunch");
  const std::string prefsPath = (dir / "prefs.json").string();
  std::unique_ptr<platform::SaveFile> save;
  engine::ScopedConnection saveWriter;
  auto launch = [&] {
    engine::PlayerPrefs::Open(prefsPath);
    save = std::make_unique<platform::SaveFile>(dir / "LocalSave.hwsave");
    saveWriter = engine::Autosave::AddStore([&save] { save->Sync(); });
  };
  launch();
  engine::Autosave::WriteAll();  // nothing pending from an earlier input
  Stores onDisk;
  double now = 0.0;
  double seenAt = -1.0;  // the first frame end after an unwritten change
  bool unseen = false;   // a change no frame end has seen yet
  auto changed = [&] { unseen = true; };
  auto written = [&] { seenAt = -1.0, unseen = false; };
  // The process ends without writing; the next start must find what was on disk.
  auto relaunch = [&](const char* otherwise) {
    saveWriter.Disconnect();
    save.reset();
    engine::PlayerPrefs::Unload();
    launch();
    Check(Read(*save) == onDisk, otherwise);
    written();
  };
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < input.size() ? input[at++] : 0; };
  for (int op = 0; op < 200 && at < input.size(); ++op) {
    const uint8_t b = next();
    const char* key = kKeys[(b >> 3) & 3];
    switch (b % 7) {
      case 0: engine::PlayerPrefs::SetInt(key, next()), changed(); break;
      case 1:  // deleting a key that is not there changes nothing
        if (engine::PlayerPrefs::HasKey(key)) engine::PlayerPrefs::DeleteKey(key), changed();
        break;
      case 2: save->Save(key, int32_t(next())), changed(); break;
      case 3: {  // a frame
        now += next() / 64.0;
        if (unseen && seenAt < 0) seenAt = now;
        const bool wasPending = engine::Autosave::pending();
        engine::Autosave::EndOfFrame(now, (b >> 5) & 1);
        if (wasPending && !engine::Autosave::pending()) onDisk = Read(*save), written();
        Check(seenAt < 0 || now - seenAt < engine::kAutosaveDelay - 1e-6,
              "a change was still unwritten past the autosave delay");
        break;
      }
      case 4:  // a pause
        engine::Autosave::WriteAll();
        onDisk = Read(*save), written();
        break;
      case 5:  // a kill: whatever was not written is gone
        relaunch("after a kill the stores are not what was last written");
        break;
      case 6:  // a relaunch: quit writes both, the next start reads them
        engine::PlayerPrefs::Save();
        save->Sync();
        onDisk = Read(*save);
        relaunch("after a relaunch the stores are not what quit wrote");
        break;
    }
  }
  saveWriter.Disconnect();
  engine::PlayerPrefs::Unload();
}

// The input, less its first byte, repeated to fill a megabyte inside a document of the reader that
// byte picks, then read by that reader's entry. A reader whose time grows faster than the file
// times out here, while the other targets keep their inputs small. Scenes get the copies under a
// key the loader refuses once it has parsed the file: building a megabyte of prefab instances
// would time out however linear the loader is.
void FuzzLargeInput(Input input) {
  struct Shape {
    std::string_view head, tail;
    void (*entry)(Input);
  };
  static constexpr Shape kShapes[] = {
      {R"({"format": "hushwing-save", "version": 1, "entries": {"big": {"type": "later", "value": [)", "]}}}",
       FuzzSaveFile},
      {R"({"NumberOfCoins": 316, "big": [)", "]}", FuzzPrefs},
      {R"({"objects": [], "big": [)", "]}", FuzzContent},
      {R"({"seed": 1, "timeline": [)", "]}", FuzzDeviceProfile},
      {R"({"packageId": "p", "big": [)", "]}", FuzzDeploymentSettings},
      {R"({"name": "Player", "maps": [)", "]}", FuzzInputAsset},
  };
  constexpr size_t kBytes = 1024 * 1024;
  if (input.empty()) return;
  const Shape& shape = kShapes[input[0] % std::size(kShapes)];
  const std::string_view unit = Text(input.subspan(1));
  std::string document(shape.head);
  document.reserve(kBytes + unit.size() + shape.tail.size() + 1);
  do {
    document += unit;
    document += ',';
  } while (document.size() < kBytes);
  document.pop_back();
  document += shape.tail;
  shape.entry({reinterpret_cast<const uint8_t*>(document.data()), document.size()});
}

std::span<const Target> Targets() {
  static constexpr std::array<Target, 10> targets = {{
      {"save_file", Checked<FuzzSaveFile>},
      {"prefs", Checked<FuzzPrefs>},
      {"content", Checked<FuzzContent>},
      {"device_profile", Checked<FuzzDeviceProfile>},
      {"deployment_settings", Checked<FuzzDeploymentSettings>},
      {"input_asset", Checked<FuzzInputAsset>},
      {"remote_values", Checked<FuzzRemoteValues>},
      {"script", Checked<FuzzScript>},
      {"relaunch", Checked<FuzzRelaunch>},
      {"large_input", Checked<FuzzLargeInput>},
  }};
  return targets;
}

const Target* FindTarget(std::string_view name) {
  for (const Target& t : Targets())
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace hushwing::fuzz
