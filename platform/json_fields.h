// Strict reading of small JSON settings files (device profiles, deployment settings): every field
// is optional, typed and range-checked, unknown fields are refused, and each error names the file
// and the field's path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/json_error.h"

namespace platform {

// A settings file that can't be read or holds a bad value; what() names the file and the field.
class ConfigFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How much of the file a parse error may quote: files that hold secrets give line and column only.
enum class Quoting { Escaped, PositionOnly };

// A settings file's text and the object parsed from it: an error about a key can point into the
// text instead of quoting the key.
struct ConfigJson {
  std::string text;
  nlohmann::json doc;
};

// Parses `text` as a JSON object; `source` names it in errors.
ConfigJson ParseConfigJson(std::string_view text, const std::string& source, Quoting quoting = Quoting::Escaped);
// Reads and parses a regular file; a missing or unreadable one is a ConfigFileError.
ConfigJson ReadConfigFile(const std::filesystem::path& path, Quoting quoting = Quoting::Escaped);

class JsonFields {
 public:
  // `config` must outlive this reader.
  JsonFields(const ConfigJson& config, std::string source);
  JsonFields(const JsonFields&) = delete;
  JsonFields& operator=(const JsonFields&) = delete;

  bool Has(std::string_view key) const { return object_.contains(key); }

  // Each leaves `out` unchanged when the field is absent.
  void Read(std::string_view key, bool& out);
  void Read(std::string_view key, std::string& out);
  void Read(std::string_view key, int& out, int min, int max);
  void Read(std::string_view key, uint32_t& out);
  void Read(std::string_view key, double& out, double min, double max);
  void Read(std::string_view key, std::map<std::string, std::string>& out);
  // An enumeration given by name; `names` pairs each accepted text with its value.
  template <typename E>
  void ReadEnum(std::string_view key, E& out, const std::vector<std::pair<std::string_view, E>>& names) {
    std::string text;
    if (!Find(key, text)) return;
    for (const auto& [name, value] : names)
      if (name == text) {
        out = value;
        return;
      }
    std::string allowed;
    for (const auto& [name, value] : names) allowed += (allowed.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    Fail(key, "unknown value \"" + engine::EscapeBytes(text) + "\"; expected one of " + allowed);
  }
  // Calls read(JsonFields&) for the nested object under `key`, when present.
  template <typename F>
  void ReadObject(std::string_view key, F&& read) {
    const nlohmann::json* value = Take(key, nlohmann::json::value_t::object, "an object");
    if (!value) return;
    JsonFields nested(*value, *this, key, -1);
    read(nested);
    nested.Finish();
  }
  // Calls read(JsonFields&) for each object of the array under `key`, when present.
  template <typename F>
  void ReadArrayOfObjects(std::string_view key, F&& read) {
    const nlohmann::json* value = Take(key, nlohmann::json::value_t::array, "an array");
    if (!value) return;
    for (size_t i = 0; i < value->size(); ++i) {
      std::string path = FieldPath(key) + "[" + std::to_string(i) + "]";
      if (!(*value)[i].is_object()) throw ConfigFileError(source_ + ": " + path + ": expected an object");
      JsonFields nested((*value)[i], *this, key, long(i));
      read(nested);
      nested.Finish();
    }
  }

  // Refuses any field that no Read call asked for; nested readers are finished by ReadObject. The
  // error quotes a key only when it looks like a field name (a key may be a pasted secret), and
  // otherwise says where it is in the file.
  void Finish() const;

  [[noreturn]] void Fail(std::string_view key, const std::string& what) const;

 private:
  // The reader of the object under `key` (element `index` of the array there, when not -1).
  JsonFields(const nlohmann::json& object, const JsonFields& parent, std::string_view key, long index);
  bool Find(std::string_view key, std::string& out);
  const nlohmann::json* Take(std::string_view key, nlohmann::json::value_t type, const char* expected);
  const nlohmann::json* TakeAny(std::string_view key);
  std::string FieldPath(std::string_view key) const;

  // "line L, column C" of `key` in this object in the file's text, "" if it cannot be found.
  std::string PositionOf(const std::string& key) const;

  const nlohmann::json& object_;
  std::string_view text_;
  const JsonFields* parent_ = nullptr;
  std::string key_;  // under which the parent holds this object
  long index_ = -1;  // and its index in the array there, -1 when it is not in one
  std::string source_;
  std::string path_;
  std::vector<std::string> seen_;
};

}  // namespace platform
