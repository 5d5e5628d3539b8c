/*
 * Reads settings JSON strictly: the text is parsed into a ConfigJson, then JsonFields hands out
 * typed fields and throws ConfigFileError on a bad one. A read goes through TakeAny, which notes
 * the key as seen, and Take, which checks the type; Finish then refuses keys nobody asked for, so
 * it has to run after the last read. Nested readers share the root's text and point to their
 * parent, which lets an error be located by walking the raw text again with TextWalker.
 */
#include "platform/json_fields.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "engine/core/atomic_file.h"
#include "engine/core/json_error.h"

namespace platform {

namespace {

const char* TypeName(const nlohmann::json& value) { return value.type_name(); }

// A word or camelCase words of letters: what every field of these files is named. Anything else
// (digits, capitals first, other bytes) may be a value pasted in the wrong place.
bool LooksLikeFieldName(std::string_view key) {
  // Just these keys may be quoted in an error: "pingAnswerd" passes, while "fill2" fails on its
  // digit and is reported by position.
  return !key.empty() && key.size() <= 32 && std::islower(static_cast<unsigned char>(key[0])) &&
         std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalpha(c); });
}

// Walks the text of a document that parsed, so it is well-formed JSON; every step stays within
// the text all the same.
class TextWalker {
 public:
  explicit TextWalker(std::string_view text) : t_(text) {
    // Starting at 3 instead of cutting the mark off keeps offsets counted from the real start of
    // the text.
    if (t_.starts_with("\xEF\xBB\xBF")) p_ = 3;  // the parser skips a byte-order mark
  }

  // From the opening brace of an object, onto the value of its member `key` (the last one, as the
  // parser keeps); returns where that member's key starts, npos when there is none.
  size_t Member(std::string_view key) {
    if (!Expect('{')) return npos;
    size_t found = npos, value = npos;
    // An empty object ends the loop at once, since its next character is the closing brace. After
    // a member, p_ stands on a comma, which is stepped over, or on that brace.
    while (Space() && t_[p_] == '"') {
      const size_t start = p_;
      String();
      if (Name(t_.substr(start, p_ - start)) == key) found = start;
      Space();
      Expect(':');
      Space();
      // Holds just when the current key matched, so a later duplicate moves both found and value,
      // and a later key of another name moves neither.
      if (found == start) value = p_;
      Value();
      Space();
      if (p_ < t_.size() && t_[p_] == ',') ++p_;
    }
    // The loop has run on to the end of the object; going back to the value lets the next Member
    // or Element call descend into it.
    if (value != npos) p_ = value;
    return found;
  }

  // From the opening bracket of an array, onto its element `index`.
  bool Element(size_t index) {
    if (!Expect('[')) return false;
    for (size_t i = 0; i < index; ++i) {
      Space();
      Value();
      Space();
      // A missing comma means the array ended before the index was reached.
      if (!Expect(',')) return false;
    }
    return Space();
  }

 private:
  static constexpr size_t npos = std::string_view::npos;

  bool Space() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
    return p_ < t_.size();
  }
  bool Expect(char c) {
    Space();
    if (p_ >= t_.size() || t_[p_] != c) return false;
    ++p_;
    return true;
  }
  void String() {
    // A backslash takes the next character with it, so an escaped quote doesn't end the string.
    for (++p_; p_ < t_.size() && t_[p_] != '"'; ++p_)
      if (t_[p_] == '\\') ++p_;
    ++p_;
  }
  void Value() {
    if (p_ >= t_.size()) return;
    if (t_[p_] == '"') return String();
    if (t_[p_] != '{' && t_[p_] != '[') {
      while (p_ < t_.size() && !std::strchr(",]} \t\n\r", t_[p_])) ++p_;
      return;
    }
    // Nested values are skipped by bracket depth, with strings passed over whole so that brackets
    // inside them don't count. In {"a":[1,"}"]} depth goes 1, 2, skips the quoted brace, then 1
    // and 0, leaving p_ just past the last brace.
    for (int depth = 0; p_ < t_.size();) {
      const char c = t_[p_];
      if (c == '"') {
        String();
        continue;
      }
      ++p_;
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return;
    }
  }
  // A key token's text, its escapes read.
  static std::string Name(std::string_view token) {
    if (token.find('\\') == std::string_view::npos) return std::string(token.substr(1, token.size() - 2));
    try {
      return nlohmann::json::parse(token).get<std::string>();
    } catch (const nlohmann::json::exception&) { return {}; }
  }

  std::string_view t_;
  size_t p_ = 0;
};

ConfigJson Parse(std::string text, const std::string& source, Quoting quoting) {
  // The text is kept beside the document because the parsed values carry no positions to report.
  ConfigJson config{std::move(text), {}};
  try {
    config.doc = engine::ParseJson(
        config.text, quoting == Quoting::PositionOnly ? engine::JsonQuote::PositionOnly : engine::JsonQuote::Escaped);
  } catch (const engine::JsonError& e) { throw ConfigFileError(source + ": not valid JSON (" + e.what() + ")"); }
  // An array or a bare number is valid JSON too, but it has no named fields to read.
  if (!config.doc.is_object()) throw ConfigFileError(source + ": expected a JSON object at the top level");
  return config;
}

}  // namespace

ConfigJson ParseConfigJson(std::string_view text, const std::string& source, Quoting quoting) {
  return Parse(std::string(text), source, quoting);
}

ConfigJson ReadConfigFile(const std::filesystem::path& path, Quoting quoting) {
  constexpr size_t kMaxBytes = 1024 * 1024;  // settings files are a few hundred bytes
  std::string text, problem;
  switch (engine::ReadWholeFile(path.string(), text, problem, kMaxBytes)) {
    case engine::ReadStatus::Missing: throw ConfigFileError(path.string() + ": cannot be opened: no such file");
    case engine::ReadStatus::Unreadable:
    case engine::ReadStatus::Failed: throw ConfigFileError(path.string() + ": " + problem);
    case engine::ReadStatus::Ok: break;
  }
  return Parse(std::move(text), path.string(), quoting);
}

// Both object_ and text_ refer into config instead of copying it, so config must also stay unmoved
// and unchanged while readers exist.
JsonFields::JsonFields(const ConfigJson& config, std::string source)
    : object_(config.doc), text_(config.text), source_(std::move(source)) {}

// The path is built once from the parent's: key "adapters" with index 1 under "ads" gives
// "ads.adapters[1]", and a negative index adds no brackets. The parent is in the middle of
// ReadObject or ReadArrayOfObjects while this reader lives, so the pointer to it stays valid.
JsonFields::JsonFields(const nlohmann::json& object, const JsonFields& parent, std::string_view key, long index)
    : object_(object),
      text_(parent.text_),
      parent_(&parent),
      key_(key),
      index_(index),
      source_(parent.source_),
      path_(parent.FieldPath(key) + (index < 0 ? "" : "[" + std::to_string(index) + "]")) {}

void JsonFields::Finish() const {
  // The document keeps its keys sorted, so with several unknown fields the error names the first
  // in that order, not the first in the file.
  for (const auto& [key, value] : object_.items()) {
    if (std::find(seen_.begin(), seen_.end(), key) != seen_.end()) continue;
    if (LooksLikeFieldName(key)) Fail(key, "unknown field");
    const std::string at = PositionOf(key);
    throw ConfigFileError(source_ + ": " + (path_.empty() ? "" : path_ + ": ") + "an unknown field" +
                          (at.empty() ? "" : " at " + at));
  }
}

// Collects the readers from this one up to the root, then replays the descent from the root: for
// an element of ads.adapters the walker enters "ads", then "adapters", then the element at its
// index, and looks for the key there. Any step that fails gives an empty string, and Finish then
// leaves the position out.
std::string JsonFields::PositionOf(const std::string& key) const {
  std::vector<const JsonFields*> chain;
  for (const JsonFields* f = this; f; f = f->parent_) chain.push_back(f);
  TextWalker walker(text_);
  for (auto it = chain.rbegin(); it + 1 != chain.rend(); ++it) {
    const JsonFields& inner = **(it + 1);
    if (walker.Member(inner.key_) == std::string_view::npos) return {};
    if (inner.index_ >= 0 && !walker.Element(size_t(inner.index_))) return {};
  }
  const size_t at = walker.Member(key);
  return at == std::string_view::npos ? std::string() : engine::LineAndColumn(text_, at + 1);
}

void JsonFields::Fail(std::string_view key, const std::string& what) const {
  throw ConfigFileError(source_ + ": " + FieldPath(key) + ": " + what);
}

std::string JsonFields::FieldPath(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

const nlohmann::json* JsonFields::TakeAny(std::string_view key) {
  // Noted before the lookup and the type check. Has doesn't do this, so a field that is tested
  // with Has but never read is still refused by Finish.
  seen_.emplace_back(key);
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

const nlohmann::json* JsonFields::Take(std::string_view key, nlohmann::json::value_t type, const char* expected) {
  const nlohmann::json* value = TakeAny(key);
  if (!value) return nullptr;
  // The parser stores 5 as an unsigned integer, so an exact type test would refuse it for both
  // number kinds. A float field takes any number; a whole-number field takes signed and unsigned
  // integers but refuses 3.0.
  bool matches = value->type() == type || (type == nlohmann::json::value_t::number_float && value->is_number()) ||
                 (type == nlohmann::json::value_t::number_integer && value->is_number_integer());
  if (!matches) Fail(key, std::string("expected ") + expected + ", got " + TypeName(*value));
  return value;
}

// The result tells an absent field from an empty text, which ReadEnum needs: absent keeps the
// default, while empty is looked up among the names.
bool JsonFields::Find(std::string_view key, std::string& out) {
  const nlohmann::json* value = Take(key, nlohmann::json::value_t::string, "a string");
  if (!value) return false;
  out = value->get<std::string>();
  return true;
}

void JsonFields::Read(std::string_view key, bool& out) {
  if (const auto* value = Take(key, nlohmann::json::value_t::boolean, "true or false")) out = value->get<bool>();
}

void JsonFields::Read(std::string_view key, std::string& out) { Find(key, out); }

// Whole numbers are compared as int64 first, so a huge value is refused instead of wrapping.
static bool WholeInRange(const nlohmann::json& value, int64_t min, int64_t max) {
  // Read as int64, 18446744073709551615 would become -1 and pass any range that reaches below
  // zero.
  if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) return false;
  int64_t v = value.get<int64_t>();
  return v >= min && v <= max;
}

void JsonFields::Read(std::string_view key, int& out, int min, int max) {
  const auto* value = Take(key, nlohmann::json::value_t::number_integer, "a whole number");
  if (!value) return;
  if (!WholeInRange(*value, min, max))
    Fail(key, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", got " +
                  value->dump());
  out = int(value->get<int64_t>());
}

void JsonFields::Read(std::string_view key, uint32_t& out) {
  const auto* value = Take(key, nlohmann::json::value_t::number_integer, "a whole number");
  if (!value) return;
  // UINT32_MAX fits in int64, so the same check serves here, and -1 is refused instead of turning
  // into 4294967295.
  if (!WholeInRange(*value, 0, UINT32_MAX))
    Fail(key, "expected a whole number from 0 to 4294967295, got " + value->dump());
  out = uint32_t(value->get<int64_t>());
}

void JsonFields::Read(std::string_view key, double& out, double min, double max) {
  const auto* value = Take(key, nlohmann::json::value_t::number_float, "a number");
  if (!value) return;
  double v = value->get<double>();
  // NaN compares false with both bounds, so the range test alone would let it through.
  if (!std::isfinite(v) || v < min || v > max) {
    // A stream prints the bounds as 0 and 1, where std::to_string would give 0.000000 and
    // 1.000000.
    std::ostringstream range;
    range << "expected a number from " << min << " to " << max << ", got " << value->dump();
    Fail(key, range.str());
  }
  out = v;
}

void JsonFields::Read(std::string_view key, std::map<std::string, std::string>& out) {
  const auto* value = Take(key, nlohmann::json::value_t::object, "an object of texts");
  if (!value) return;
  // Filled aside and moved at the end, so a bad entry leaves out untouched and a good object
  // replaces the whole map instead of merging into it.
  std::map<std::string, std::string> read;
  for (const auto& [name, text] : value->items()) {
    if (!text.is_string())
      throw ConfigFileError(source_ + ": " + FieldPath(key) + "." + engine::EscapeBytes(name) +
                            ": expected a string, got " + TypeName(text));
    read[name] = text.get<std::string>();
  }
  out = std::move(read);
}

}  // namespace platform
