// Settings records written inline in content, as an object of their fields:
//   "_settings": {"_gdprConsentEnabled": false, "_forceShowGdprWindow": false}
// A record lists its fields with a static VisitFields(self, visit); unknown fields are refused.
//   template <> struct engine::FieldTraits<MySettings> : Vantor::SettingsRecordTraits<MySettings> {};
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/field_traits.h"

namespace Vantor {

template <typename S>
struct SettingsRecordTraits {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "settings"; }

  static void Read(const nlohmann::json& j, S& record, engine::ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail(std::string("expected an object of settings, found ") + j.type_name());
    for (const auto& item : j.items()) {
      const std::string& key = item.key();
      const nlohmann::json& value = item.value();
      bool known = false;
      S::VisitFields(record, [&](std::string_view name, auto& field) {
        if (name != key) return;
        known = true;
        engine::FieldTraits<std::remove_cvref_t<decltype(field)>>::Read(value, field, ctx);
      });
      if (!known) ctx.Fail("unknown setting \"" + key + "\"");
    }
  }

  static nlohmann::json Write(const S& record) {
    nlohmann::json out = nlohmann::json::object();
    S::VisitFields(record, [&](std::string_view name, const auto& field) {
      out[std::string(name)] = engine::FieldTraits<std::remove_cvref_t<decltype(field)>>::Write(field);
    });
    return out;
  }
};

}  // namespace Vantor
