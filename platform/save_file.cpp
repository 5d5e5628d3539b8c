/*
 * Loads a keyed store from a JSON file, answers typed lookups from memory and writes the store
 * back on Sync. The constructor runs Open, which ends with the parsed entries, or with an empty
 * store when the file is missing, unreadable or damaged. Put marks the store dirty, and Sync
 * serializes it through ReadBytes only then. Once keepFileOnDisk_ is set at open, it blocks every
 * later Sync of this object. Nothing here takes a lock, so calls from several threads need
 * guarding by the caller.
 */
#include "platform/save_file.h"

#include <limits>

#include "engine/core/atomic_file.h"
#include "engine/core/autosave.h"
#include "engine/core/json_error.h"
#include "engine/core/log.h"

namespace platform {

namespace {

constexpr std::string_view kFormat = "hushwing-save";
constexpr int kVersion = 1;
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;  // far above any real save; refuses runaway files

// DateTimeFromSaveJson compares against these same texts, so the two must change together.
std::string_view KindName(DateTimeKind kind) {
  switch (kind) {
    case DateTimeKind::Utc: return "utc";
    case DateTimeKind::Local: return "local";
    case DateTimeKind::Unspecified: return "unspecified";
  }
  return "unspecified";
}

// The JSON library holds parsed non-negative integers as unsigned, and one above INT64_MAX would
// wrap when read as int64_t. So 9223372036854775807 passes and 9223372036854775808 does not.
bool IsInt64(const nlohmann::json& v) {
  return v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX));
}

bool IsInt32(const nlohmann::json& v) {
  // Checked first so that the read below is exact; 2147483648 then fails the range test instead of
  // being narrowed to a negative number.
  if (!IsInt64(v)) return false;
  int64_t i = v.get<int64_t>();
  return i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max();
}

bool IsStringList(const nlohmann::json& v) {
  if (!v.is_array()) return false;
  for (const auto& s : v)
    if (!s.is_string()) return false;
  return true;
}

// Checks one entry; returns what is wrong, empty when it is sound.
std::string EntryProblem(const nlohmann::json& entry) {
  // The returned phrases are worded to follow `entry "key"` in ParseDocument's message.
  if (!entry.is_object()) return "is not an object";
  auto type = entry.find("type");
  auto value = entry.find("value");
  if (type == entry.end() || !type->is_string()) return "has no type";
  if (value == entry.end()) return "has no value";
  // get_ref throws on a value that is not a string, so the type check above has to come first.
  const std::string& t = type->get_ref<const std::string&>();
  bool ok = true;
  if (t == "bool")
    ok = value->is_boolean();
  else if (t == "int32")
    ok = IsInt32(*value);
  else if (t == "int64")
    ok = IsInt64(*value);
  else if (t == "strings")
    ok = IsStringList(*value);
  else if (t == "datetime") {
    // Decodes and drops the result, so the check at open and the decoding at Load follow the same
    // rules.
    try {
      DateTimeFromSaveJson(*value);
    } catch (const SaveFormatError&) { ok = false; }
  } else if (t == "object") {
    // Only the class tag is checked. The shape of the value is known to the record's FromSaveJson
    // alone, so a wrong one shows up at Load, not at open.
    auto cls = entry.find("class");
    if (cls == entry.end() || !cls->is_string()) return "is an object without a class";
  }
  // Other types come from a newer build: kept as they are.
  if (ok) return {};
  // The last branch can say "bool" because only the five tags tested above can clear `ok`, and the
  // other four are named before it.
  const char* what = t == "int32"      ? "32-bit integer"
                     : t == "int64"    ? "64-bit integer"
                     : t == "strings"  ? "list of texts"
                     : t == "datetime" ? "date-time"
                                       : "bool";
  return std::string("does not hold a valid ") + what;
}

// Parses a whole document; throws SaveFormatError naming `source` and the faulty entry.
std::map<std::string, nlohmann::json, std::less<>> ParseDocument(std::string_view text, const std::string& source) {
  nlohmann::json doc;
  try {
    doc = engine::ParseJson(text);
  } catch (const engine::JsonError& e) { throw SaveFormatError(source + ": not valid JSON (" + e.what() + ")"); }
  auto format = doc.is_object() ? doc.find("format") : doc.end();
  if (!doc.is_object() || format == doc.end() || !format->is_string() || *format != kFormat)
    throw SaveFormatError(source + ": not a save file (no \"format\": \"hushwing-save\")");
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer()) throw SaveFormatError(source + ": no version number");
  // Only an exact match is read. A file marked version 2 throws here, and Open then sets it aside.
  if (version->get<int64_t>() != kVersion)
    throw SaveFormatError(source + ": written as version " + version->dump() + ", this build reads version " +
                          std::to_string(kVersion));
  auto entries = doc.find("entries");
  if (entries == doc.end() || !entries->is_object()) throw SaveFormatError(source + ": no entries");
  // Entries are gathered in a local map, so one bad entry throws before the caller receives any.
  // Open and WriteBytes rely on this all-or-nothing result.
  std::map<std::string, nlohmann::json, std::less<>> out;
  for (auto& [key, entry] : entries->items()) {
    if (std::string problem = EntryProblem(entry); !problem.empty())
      throw SaveFormatError(source + ": entry \"" + engine::EscapeBytes(key) + "\" " + problem);
    out.emplace(key, entry);
  }
  return out;
}

// Gives "int32" or "object SessionContainer", for the mismatch message in Find.
std::string EntryTypeText(const nlohmann::json& entry) {
  std::string type = entry.value("type", "");
  if (type == "object") type += " " + entry.value("class", "");
  return type;
}

}  // namespace

nlohmann::json DateTimeToSaveJson(const DateTime& value) {
  return {{"ticks", value.ticks}, {"kind", KindName(value.kind)}};
}

DateTime DateTimeFromSaveJson(const nlohmann::json& json) {
  // An extra member is refused rather than ignored, so {"ticks", "kind", "zone"} fails even if the
  // first two are valid.
  if (!json.is_object() || json.size() != 2) throw SaveFormatError("a date-time needs exactly \"ticks\" and \"kind\"");
  auto ticks = json.find("ticks");
  auto kind = json.find("kind");
  if (ticks == json.end() || !IsInt64(*ticks))
    throw SaveFormatError("a date-time's \"ticks\" must be a 64-bit integer");
  if (kind == json.end() || !kind->is_string()) throw SaveFormatError("a date-time's \"kind\" must be a text");
  DateTime out{ticks->get<int64_t>(), DateTimeKind::Unspecified};
  const std::string& k = kind->get_ref<const std::string&>();
  if (k == "utc")
    out.kind = DateTimeKind::Utc;
  else if (k == "local")
    out.kind = DateTimeKind::Local;
  else if (k != "unspecified")
    throw SaveFormatError("a date-time's \"kind\" must be utc, local or unspecified");
  return out;
}

SaveFile::SaveFile(std::filesystem::path path) : path_(std::move(path)) { Open(); }

void SaveFile::Open() {
  engine::RemoveStaleTemp(path_.string());
  std::string text, problem;
  switch (engine::ReadWholeFile(path_.string(), text, problem, kMaxFileBytes)) {
    // keepFileOnDisk_ stays false, so the first Sync after a change may create the file.
    case engine::ReadStatus::Missing: return;
    case engine::ReadStatus::Unreadable:
      // Not damage: the player's progress may all be in there.
      keepFileOnDisk_ = true;
      engine::Debug::LogError(
          "Save file " + path_.string() + " " + problem +
          ". It is left as it is and will not be overwritten; the game starts with an empty store.");
      return;
    case engine::ReadStatus::Failed: SetAside(path_.string() + " " + problem); return;
    case engine::ReadStatus::Ok: break;
  }
  // Any reader failure, not only the expected ones, sets the file aside: a save that stops the
  // start-up would stop it at every launch.
  try {
    entries_ = ParseDocument(text, path_.string());
  } catch (const std::exception& e) {
    entries_.clear();
    SetAside(e.what());
  }
}

// Success is judged by whether anything is still at the path, not by the returned text, which goes
// into the message either way.
void SaveFile::SetAside(const std::string& problem) {
  std::string aside = engine::SetAside(path_.string());
  std::error_code ec;
  // exists() follows links and reports a dangling one as absent; is_symlink() catches a link that
  // is still in place.
  if (!std::filesystem::exists(path_, ec) && !std::filesystem::is_symlink(path_, ec)) {
    setAsidePath_ = aside;
    engine::Debug::LogError("Save file damaged: " + problem + ". It was moved to " + aside +
                            " and the game starts with an empty store.");
    return;
  }
  keepFileOnDisk_ = true;
  engine::Debug::LogError("Save file damaged: " + problem + ". It could not be moved aside " + aside +
                          ", so it is left in place and will not be overwritten; the game starts with an empty store.");
}

// The keys come out in the map's sorted order, not in the order they were saved.
std::vector<std::string> SaveFile::Keys() const {
  std::vector<std::string> keys;
  for (const auto& [key, entry] : entries_) keys.push_back(key);
  return keys;
}

nlohmann::json SaveFile::MakeEntry(std::string_view type, std::string_view className, nlohmann::json value) {
  nlohmann::json entry = {{"type", type}};
  // Only records carry a class; leaving it out for the other types matches EntryProblem, which
  // demands one for "object" alone.
  if (!className.empty()) entry["class"] = className;
  entry["value"] = std::move(value);
  return entry;
}

void SaveFile::Put(std::string_view key, nlohmann::json entry) {
  auto it = entries_.find(key);
  if (it == entries_.end())
    entries_.emplace(std::string(key), std::move(entry));
  else
    it->second = std::move(entry);
  // Set even when the new value equals the old one, so saving the same value again still leads to
  // a write at the next Sync.
  dirty_ = true;
  engine::Autosave::NoteChange();
}

// The tag must match exactly: 5 saved as int32 and loaded as a 64-bit integer throws instead of
// widening. An empty `className` skips the class test. The pointer leads into entries_, so it must
// be used before the entry is replaced, as Load does by decoding at once.
const nlohmann::json* SaveFile::Find(std::string_view key, std::string_view type, std::string_view className) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  const nlohmann::json& entry = it->second;
  bool matches = entry.value("type", "") == type && (className.empty() || entry.value("class", "") == className);
  if (!matches) {
    std::string wanted(type);
    if (!className.empty()) wanted += " " + std::string(className);
    throw SaveFormatError(FormatErrorText(key, "holds " + EntryTypeText(entry) + ", not " + wanted));
  }
  // The member is there for certain: MakeEntry adds it, and EntryProblem rejects parsed entries
  // without it.
  return &*entry.find("value");
}

std::string SaveFile::FormatErrorText(std::string_view key, std::string_view what) const {
  return path_.filename().string() + ": \"" + std::string(key) + "\" " + std::string(what);
}

std::vector<uint8_t> SaveFile::ReadBytes() const {
  // "entries" starts as an explicit object, so an empty store is written as {} and not as null,
  // which ParseDocument would refuse.
  nlohmann::json doc = {{"format", kFormat}, {"version", kVersion}, {"entries", nlohmann::json::object()}};
  for (const auto& [key, entry] : entries_) doc["entries"][key] = entry;
  // Texts the game stored that are not valid UTF-8 are written with U+FFFD rather than failing.
  std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return {text.begin(), text.end()};
}

void SaveFile::WriteBytes(std::span<const uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Parsing finishes before the first Put, so a throw leaves the store untouched. The map is a
  // temporary owned by the loop, which is why its entries can be moved out.
  for (auto& [key, entry] : ParseDocument(text, "save bytes")) Put(key, std::move(entry));
}

bool SaveFile::Sync() {
  // Tested before dirty_, so Sync returns false here even when nothing has changed.
  if (keepFileOnDisk_) {
    // Said once: the store is written every few seconds while it changes.
    if (!keptSaid_)
      engine::Debug::LogError("Save file " + path_.string() +
                              " was not written: the file there is kept as it is (see the error at open).");
    keptSaid_ = true;
    return false;
  }
  if (!dirty_) return true;
  const std::vector<uint8_t> bytes = ReadBytes();
  std::string failure;
  if (!engine::WriteFileAtomically(
          path_.string(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &failure)) {
    engine::Debug::LogError("Save file " + path_.string() + " was not written (" + failure +
                            "); the copy on disk is unchanged.");
    return false;
  }
  // Cleared only after a successful write; a failed one leaves it set, and the next Sync tries
  // again.
  dirty_ = false;
  return true;
}

}  // namespace platform
