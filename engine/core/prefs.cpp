#include "engine/core/prefs.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/core/atomic_file.h"
#include "engine/core/autosave.h"
#include "engine/core/json_error.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;

struct Store {
  std::string path;
  std::map<std::string, Value, std::less<>> values;
  std::set<std::string, std::less<>> warned;  // keys read by a getter that does not fit them
  bool loaded = false;
  bool dirty = false;
  bool keepFile = false;  // the file could not be read: it is never overwritten
};

Store& S() {
  static Store store;
  return store;
}

// Written soon after a change, as well as at Save, pause and quit.
const bool kAutosaved = [] {
  Autosave::AddStore([] { PlayerPrefs::Save(); }).Release();
  return true;
}();

std::string DefaultPath() { return Application::persistentDataPath() + "/prefs.json"; }

constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;

// Reads one entry into the store; returns what is wrong with it, empty when it is sound.
std::string ReadEntry(Store& s, const std::string& key, const nlohmann::json& v) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT32_MAX)) return "is out of range";
    int64_t x = v.get<int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) return "is out of range";
    s.values[key] = int(x);
  } else if (v.is_number_float()) {
    // A whole number written as 316.0 (an editor or a script may write it so) is the int it
    // names; GetFloat reads an int as well.
    const double d = v.get<double>();
    if (d == std::trunc(d) && d >= INT32_MIN && d <= INT32_MAX) {
      s.values[key] = int(d);
      return {};
    }
    float f = float(d);
    if (!std::isfinite(f)) return "is not a finite number";
    s.values[key] = f;
  } else if (v.is_string()) {
    s.values[key] = v.get<std::string>();
  } else {
    return "has an unsupported type";
  }
  return {};
}

// Reads the file once. A file that cannot be read as a whole is moved aside and reported and the
// store starts empty; a single bad entry is skipped with a warning and the rest is kept.
void EnsureLoaded() {
  Store& s = S();
  if (s.loaded) return;
  s.loaded = true;
  if (s.path.empty()) s.path = DefaultPath();
  RemoveStaleTemp(s.path);
  std::string text, problem;
  switch (ReadWholeFile(s.path, text, problem, kMaxFileBytes)) {
    case ReadStatus::Missing: return;
    case ReadStatus::Unreadable:
      // Not damage: the player's preferences may all be in there.
      s.keepFile = true;
      Debug::LogError("Preferences file '" + s.path + "' " + problem +
                      "; it is left as it is and this run will not save the preferences.");
      return;
    case ReadStatus::Failed: break;
    case ReadStatus::Ok:
      try {
        nlohmann::json doc = ParseJson(text);
        if (!doc.is_object()) {
          problem = "is not a JSON object";
          break;
        }
        for (auto& [key, v] : doc.items())
          if (std::string bad = ReadEntry(s, key, v); !bad.empty())
            Debug::LogWarning("Preferences file '" + s.path + "': the value of '" + EscapeBytes(key) + "' " + bad +
                              "; that entry is skipped.");
        return;
      } catch (const JsonError& e) { problem = e.what(); }
  }
  s.values.clear();
  std::string aside = SetAside(s.path);
  Debug::LogError("Preferences file '" + s.path + "' is damaged (" + problem + "); it was moved to '" + aside +
                  "' and the preferences start empty.");
}

const char* TypeName(const Value& v) {
  return std::holds_alternative<int>(v) ? "a whole number" : std::holds_alternative<float>(v) ? "a number" : "a text";
}

// The entry as T: ints are read as floats too; any other mismatch gives the fallback, with a
// warning the first time the key is read so.
template <typename T>
T Get(std::string_view key, T fallback, const char* getter) {
  EnsureLoaded();
  Store& s = S();
  auto it = s.values.find(key);
  if (it == s.values.end()) return fallback;
  if (auto* v = std::get_if<T>(&it->second)) return *v;
  if constexpr (std::is_same_v<T, float>)
    if (auto* v = std::get_if<int>(&it->second)) return float(*v);
  if (s.warned.insert(std::string(key)).second)
    Debug::LogWarning(std::string("PlayerPrefs.") + getter + "(\"" + EscapeBytes(key) + "\"): the entry holds " +
                      TypeName(it->second) + "; the default is returned.");
  return fallback;
}

void Set(std::string_view key, Value v) {
  EnsureLoaded();
  if (auto w = S().warned.find(key); w != S().warned.end()) S().warned.erase(w);
  S().values[std::string(key)] = std::move(v);
  S().dirty = true;
  Autosave::NoteChange();
}

}  // namespace

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return Get<int>(key, defaultValue, "GetInt"); }
void PlayerPrefs::SetInt(std::string_view key, int value) { Set(key, value); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  return Get<float>(key, defaultValue, "GetFloat");
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
  // JSON has no infinity or NaN: such a value would come back as null and damage the file.
  if (!std::isfinite(value)) {
    Debug::LogWarning("PlayerPrefs.SetFloat(\"" + std::string(key) + "\"): " + std::to_string(value) +
                      " is not a finite number; the value is not stored.");
    return;
  }
  Set(key, value);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Get<std::string>(key, std::string(defaultValue), "GetString");
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool PlayerPrefs::HasKey(std::string_view key) {
  EnsureLoaded();
  return S().values.find(key) != S().values.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  EnsureLoaded();
  auto it = S().values.find(key);
  if (it == S().values.end()) return;
  S().values.erase(it);
  S().dirty = true;
  Autosave::NoteChange();
}

void PlayerPrefs::DeleteAll() {
  EnsureLoaded();
  S().values.clear();
  S().dirty = true;
  Autosave::NoteChange();
}

bool PlayerPrefs::Save() {
  Store& s = S();
  if (s.keepFile) return false;  // said once, when the file could not be read
  if (!s.loaded || !s.dirty) return true;
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [key, v] : s.values) std::visit([&doc, &name = key](auto& x) { doc[name] = x; }, v);
  std::string error;
  // Texts that are not valid UTF-8 are written with U+FFFD rather than failing the whole save.
  if (!WriteFileAtomically(s.path, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), &error)) {
    Debug::LogError("Preferences could not be saved to '" + s.path + "': " + error);
    return false;
  }
  s.dirty = false;
  return true;
}

void PlayerPrefs::Open(std::string path) {
  Unload();
  S().path = std::move(path);
}

const std::string& PlayerPrefs::path() {
  if (S().path.empty()) S().path = DefaultPath();
  return S().path;
}

void PlayerPrefs::Unload() {
  Store& s = S();
  s.values.clear();
  s.warned.clear();
  s.loaded = false;
  s.dirty = false;
  s.keepFile = false;
  s.path.clear();
}

}  // namespace engine
