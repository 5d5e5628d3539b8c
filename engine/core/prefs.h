// The preferences store: integers (and the odd string or float) by key, one file in the data
// directory, written atomically at Save, on pause, on quit and soon after a change
// (engine/core/autosave.h). A file that cannot be read (no permission) is left as it is and never
// written over; a damaged one is moved aside.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// A getter returns its default when the key is missing or holds another type (warning once per
// key when the type does not fit). A whole number read from the file as 316.0 is an int, and
// GetFloat reads ints too.
class PlayerPrefs {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes the file if anything changed; false when the write failed (an error logged) or the
  // file could not be read at load (said then).
  static bool Save();

  // Points the store at a file (the runner and the tests do this); loads it on first use.
  static void Open(std::string path);
  static const std::string& path();
  // Forgets everything in memory without touching the file.
  static void Unload();
};

}  // namespace engine
