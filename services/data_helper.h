// DataHelper: objects to bytes and back, for callers that move whole records around (cloud copies).
// The bytes are JSON tagged with the type's full name; records the save file knows, and any type
// with nlohmann::json conversions, can be turned into bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/save_file.h"
#include "services/type_names.h"

namespace Vantor {

class DataHelper {
 public:
  // Empty for no object.
  template <typename T>
  static std::vector<uint8_t> ObjectToByteArray(const T* object) {
    if (!object) return {};
    nlohmann::json value;
    if constexpr (platform::SaveRecord<T>)
      value = object->ToSaveJson();
    else
      value = *object;
    std::string text = nlohmann::json{{"type", FullTypeName(typeid(T))}, {"value", value}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    return {text.begin(), text.end()};
  }

  // No object for empty bytes; std::bad_cast when the bytes hold another type;
  // platform::SaveFormatError when they are not such bytes at all.
  template <typename T>
  static std::optional<T> ByteArrayToObject(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string() || !doc.contains("value"))
      throw platform::SaveFormatError("DataHelper: the bytes hold no object");
    if (doc["type"].get<std::string>() != FullTypeName(typeid(T))) throw std::bad_cast();
    try {
      if constexpr (platform::SaveRecord<T>)
        return T::FromSaveJson(doc["value"]);
      else
        return doc["value"].get<T>();
    } catch (const nlohmann::json::exception& e) {
      throw platform::SaveFormatError(std::string("DataHelper: ") + e.what());
    }
  }
};

}  // namespace Vantor
