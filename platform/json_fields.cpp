#include "platform/json_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "engine/core/atomic_file.h"
#include "engine/core/json_error.h"

namespace platform {

namespace {
const char* TypeName(const nlohmann::json& value) { return value.type_name(); }
}  // namespace

nlohmann::json ParseConfigJson(std::string_view text, const std::string& source, Quoting quoting) {
  nlohmann::json doc;
  try {
    doc = engine::ParseJson(
        text, quoting == Quoting::PositionOnly ? engine::JsonQuote::PositionOnly : engine::JsonQuote::Escaped);
  } catch (const engine::JsonError& e) { throw ConfigFileError(source + ": not valid JSON (" + e.what() + ")"); }
  if (!doc.is_object()) throw ConfigFileError(source + ": expected a JSON object at the top level");
  return doc;
}

nlohmann::json ReadConfigFile(const std::filesystem::path& path, Quoting quoting) {
  constexpr size_t kMaxBytes = 1024 * 1024;  // settings files are a few hundred bytes
  std::string text, problem;
  switch (engine::ReadWholeFile(path.string(), text, problem, kMaxBytes)) {
    case engine::ReadStatus::Missing: throw ConfigFileError(path.string() + ": cannot be opened: no such file");
    case engine::ReadStatus::Unreadable:
    case engine::ReadStatus::Failed: throw ConfigFileError(path.string() + ": " + problem);
    case engine::ReadStatus::Ok: break;
  }
  return ParseConfigJson(text, path.string(), quoting);
}

JsonFields::JsonFields(const nlohmann::json& object, std::string source, std::string path)
    : object_(object), source_(std::move(source)), path_(std::move(path)) {}

void JsonFields::Finish() const {
  for (const auto& [key, value] : object_.items())
    if (std::find(seen_.begin(), seen_.end(), key) == seen_.end()) Fail(engine::EscapeBytes(key), "unknown field");
}

void JsonFields::Fail(std::string_view key, const std::string& what) const {
  throw ConfigFileError(source_ + ": " + FieldPath(key) + ": " + what);
}

std::string JsonFields::FieldPath(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

const nlohmann::json* JsonFields::TakeAny(std::string_view key) {
  seen_.emplace_back(key);
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

const nlohmann::json* JsonFields::Take(std::string_view key, nlohmann::json::value_t type, const char* expected) {
  const nlohmann::json* value = TakeAny(key);
  if (!value) return nullptr;
  bool matches = value->type() == type || (type == nlohmann::json::value_t::number_float && value->is_number()) ||
                 (type == nlohmann::json::value_t::number_integer && value->is_number_integer());
  if (!matches) Fail(key, std::string("expected ") + expected + ", got " + TypeName(*value));
  return value;
}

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
  if (!WholeInRange(*value, 0, UINT32_MAX))
    Fail(key, "expected a whole number from 0 to 4294967295, got " + value->dump());
  out = uint32_t(value->get<int64_t>());
}

void JsonFields::Read(std::string_view key, double& out, double min, double max) {
  const auto* value = Take(key, nlohmann::json::value_t::number_float, "a number");
  if (!value) return;
  double v = value->get<double>();
  if (!std::isfinite(v) || v < min || v > max) {
    std::ostringstream range;
    range << "expected a number from " << min << " to " << max << ", got " << value->dump();
    Fail(key, range.str());
  }
  out = v;
}

void JsonFields::Read(std::string_view key, std::map<std::string, std::string>& out) {
  const auto* value = Take(key, nlohmann::json::value_t::object, "an object of texts");
  if (!value) return;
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
