// The save-file library: typed values by key in one file, held in memory and written to disk only
// at Sync, atomically (temporary file, fsync, rename).
//
// The file is JSON (extension .hwsave):
//   {"format": "hushwing-save", "version": 1,
//    "entries": {"NewLevelId": {"type": "int32", "value": 5},
//                "LastSession": {"type": "object", "class": "SessionContainer", "value": {...}}}}
// Types: bool, int32, int64, datetime ({"ticks": n, "kind": "utc"|"local"|"unspecified"}),
// strings (a list of texts) and object (a record, tagged with its class name). Entries of a type this
// build does not know are kept as they are and written back unchanged.
//
// A file that is damaged at open (not JSON, not a save file, not a regular file, too large) is moved
// aside next to the original (suffix ".corrupt-N"), the error is logged, and the store starts
// empty. A file this process may not read (no permission, an I/O error) is not damaged: it is left
// where it is and never overwritten, and the store starts empty.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// A value read as a type it was not stored as, or bytes that are not a save file.
class SaveFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class DateTimeKind { Unspecified, Utc, Local };

// A point in time as 100-nanosecond ticks since 0001-01-01 00:00, and whether it is UTC or local.
struct DateTime {
  int64_t ticks = 0;
  DateTimeKind kind = DateTimeKind::Unspecified;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// For records that hold date-times. Decoding throws SaveFormatError.
nlohmann::json DateTimeToSaveJson(const DateTime& value);
DateTime DateTimeFromSaveJson(const nlohmann::json& json);

// A record stored whole under one key, e.g.
//   struct Session { static constexpr std::string_view kSaveTypeName = "Session";
//                    nlohmann::json ToSaveJson() const; static Session FromSaveJson(const nlohmann::json&); };
// FromSaveJson may throw SaveFormatError or nlohmann::json errors for a value of the wrong shape.
template <typename T>
concept SaveRecord = requires(const T& value, const nlohmann::json& json) {
  { T::kSaveTypeName } -> std::convertible_to<std::string_view>;
  { value.ToSaveJson() } -> std::convertible_to<nlohmann::json>;
  { T::FromSaveJson(json) } -> std::same_as<T>;
};

namespace detail {
// How each value type is tagged and encoded; unsupported types do not compile.
template <typename T>
struct SaveCodec;

template <>
struct SaveCodec<bool> {
  static constexpr std::string_view kType = "bool";
  static std::string_view ClassName() { return {}; }
  static nlohmann::json Encode(bool v) { return v; }
  static bool Decode(const nlohmann::json& j) { return j.get<bool>(); }
};

template <typename T>
requires(std::signed_integral<T> && sizeof(T) == 4) struct SaveCodec<T> {
  static constexpr std::string_view kType = "int32";
  static std::string_view ClassName() { return {}; }
  static nlohmann::json Encode(T v) { return int64_t(v); }
  static T Decode(const nlohmann::json& j) { return T(j.get<int64_t>()); }
};

template <typename T>
requires(std::signed_integral<T> && sizeof(T) == 8) struct SaveCodec<T> {
  static constexpr std::string_view kType = "int64";
  static std::string_view ClassName() { return {}; }
  static nlohmann::json Encode(T v) { return int64_t(v); }
  static T Decode(const nlohmann::json& j) { return T(j.get<int64_t>()); }
};

template <>
struct SaveCodec<DateTime> {
  static constexpr std::string_view kType = "datetime";
  static std::string_view ClassName() { return {}; }
  static nlohmann::json Encode(const DateTime& v) { return DateTimeToSaveJson(v); }
  static DateTime Decode(const nlohmann::json& j) { return DateTimeFromSaveJson(j); }
};

template <>
struct SaveCodec<std::vector<std::string>> {
  static constexpr std::string_view kType = "strings";
  static std::string_view ClassName() { return {}; }
  static nlohmann::json Encode(const std::vector<std::string>& v) { return v; }
  static std::vector<std::string> Decode(const nlohmann::json& j) { return j.get<std::vector<std::string>>(); }
};

template <SaveRecord T>
struct SaveCodec<T> {
  static constexpr std::string_view kType = "object";
  static std::string_view ClassName() { return T::kSaveTypeName; }
  static nlohmann::json Encode(const T& v) { return v.ToSaveJson(); }
  static T Decode(const nlohmann::json& j) { return T::FromSaveJson(j); }
};
}  // namespace detail

class SaveFile {
 public:
  static constexpr std::string_view kExtension = ".hwsave";

  // Reads the file into memory; a missing file gives an empty store (see the top of this file for
  // damaged ones).
  explicit SaveFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  // Where a damaged file was moved at open; empty when none was.
  const std::filesystem::path& setAsidePath() const { return setAsidePath_; }

  bool HasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }
  std::vector<std::string> Keys() const;

  // Stores or replaces the value in memory.
  template <typename T>
  void Save(std::string_view key, const T& value) {
    using Codec = detail::SaveCodec<T>;
    Put(key, MakeEntry(Codec::kType, Codec::ClassName(), Codec::Encode(value)));
  }

  // The stored value, or `defaultValue` when the key is absent. SaveFormatError when the key holds
  // another type (or a record of the wrong shape); the stored value stays as it is.
  template <typename T>
  T Load(std::string_view key, const T& defaultValue) const {
    using Codec = detail::SaveCodec<T>;
    const nlohmann::json* value = Find(key, Codec::kType, Codec::ClassName());
    if (!value) return defaultValue;
    try {
      return Codec::Decode(*value);
    } catch (const nlohmann::json::exception& e) { throw SaveFormatError(FormatErrorText(key, e.what())); }
  }

  // The whole store as Sync would write it.
  std::vector<uint8_t> ReadBytes() const;
  // Takes in the entries of such bytes, each replacing the entry of the same key; others stay.
  // SaveFormatError, with nothing changed, when the bytes are not a save file.
  void WriteBytes(std::span<const uint8_t> bytes);

  // Writes the memory copy to disk when it changed. On failure the error is logged, the file on disk
  // is left as it was and false is returned; the next Sync tries again.
  bool Sync();

 private:
  using Entries = std::map<std::string, nlohmann::json, std::less<>>;

  static nlohmann::json MakeEntry(std::string_view type, std::string_view className, nlohmann::json value);
  void Put(std::string_view key, nlohmann::json entry);
  // The entry's value, null when absent; throws SaveFormatError when it is of another type.
  const nlohmann::json* Find(std::string_view key, std::string_view type, std::string_view className) const;
  std::string FormatErrorText(std::string_view key, std::string_view what) const;
  void Open();
  void SetAside(const std::string& problem);

  std::filesystem::path path_;
  std::filesystem::path setAsidePath_;
  Entries entries_;
  bool dirty_ = false;
  bool keepFileOnDisk_ = false;  // unreadable, or damaged and not moved aside: never overwrite it
  bool keptSaid_ = false;
};

}  // namespace platform
