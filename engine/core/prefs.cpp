#include "engine/core/prefs.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;

struct Store {
  std::string path;
  std::map<std::string, Value, std::less<>> values;
  bool loaded = false;
  bool dirty = false;
};

Store& S() {
  static Store store;
  return store;
}

std::string DefaultPath() { return Application::persistentDataPath() + "/prefs.json"; }

// Reads the file once. A damaged file is moved aside and reported; the store starts empty.
void EnsureLoaded() {
  Store& s = S();
  if (s.loaded) return;
  s.loaded = true;
  if (s.path.empty()) s.path = DefaultPath();
  std::error_code ec;
  if (!std::filesystem::exists(s.path, ec)) return;
  std::string problem;
  try {
    std::ifstream in(s.path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot be read");
    nlohmann::json doc = nlohmann::json::parse(in);
    if (!doc.is_object()) throw std::runtime_error("is not a JSON object");
    for (auto& [key, v] : doc.items()) {
      if (v.is_number_integer()) {
        int64_t x = v.get<int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) throw std::runtime_error("value of '" + key + "' is out of range");
        s.values[key] = int(x);
      } else if (v.is_number_float()) {
        s.values[key] = v.get<float>();
      } else if (v.is_string()) {
        s.values[key] = v.get<std::string>();
      } else {
        throw std::runtime_error("value of '" + key + "' has an unsupported type");
      }
    }
    return;
  } catch (const std::exception& e) { problem = e.what(); }
  s.values.clear();
  std::string aside = SetAside(s.path);
  Debug::LogError("Preferences file '" + s.path + "' is damaged (" + problem + "); it was moved to '" + aside +
                  "' and the preferences start empty.");
}

template <typename T>
T Get(std::string_view key, T fallback) {
  EnsureLoaded();
  auto it = S().values.find(key);
  if (it == S().values.end()) return fallback;
  if (auto* v = std::get_if<T>(&it->second)) return *v;
  return fallback;
}

void Set(std::string_view key, Value v) {
  EnsureLoaded();
  S().values[std::string(key)] = std::move(v);
  S().dirty = true;
}

}  // namespace

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return Get<int>(key, defaultValue); }
void PlayerPrefs::SetInt(std::string_view key, int value) { Set(key, value); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return Get<float>(key, defaultValue); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Set(key, value); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Get<std::string>(key, std::string(defaultValue));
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
}

void PlayerPrefs::DeleteAll() {
  EnsureLoaded();
  S().values.clear();
  S().dirty = true;
}

bool PlayerPrefs::Save() {
  Store& s = S();
  if (!s.loaded || !s.dirty) return true;
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [key, v] : s.values) std::visit([&](auto& x) { doc[key] = x; }, v);
  std::string error;
  if (!WriteFileAtomically(s.path, doc.dump(1), &error)) {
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
  s.loaded = false;
  s.dirty = false;
  s.path.clear();
}

}  // namespace engine
