// Content form of the plain records the flow components list in the editor (stars, catalogue
// entries, key blueprints, box-list entries): a JSON object with one key per field. A record type
// names its fields once:
//
//   struct ChickBlueprint {
//     std::string name; int price = 0;
//     template <typename Self, typename Visit> static void VisitFields(Self& self, Visit&& visit) {
//       visit("name", self.name); visit("price", self.price);
//     }
//   };
//   template <> struct engine::FieldTraits<ChickBlueprint> : hushwing::flow::RecordTraits<ChickBlueprint> {};
#pragma once

#include <string>

#include "engine/core/field_traits.h"

namespace hushwing::flow {

template <typename R>
struct RecordTraits {
  static constexpr bool kHasRefs = true;  // Remap visits every field; plain ones ignore it
  static const char* Name() { return "record"; }

  static void Read(const nlohmann::json& j, R& v, engine::ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail(std::string("expected an object, found ") + j.type_name());
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      R::VisitFields(v, [&](const char* name, auto&) { known = known || it.key() == name; });
      if (!known) ctx.Fail("unknown field \"" + it.key() + "\"");
    }
    R::VisitFields(v, [&](const char* name, auto& field) {
      if (auto it = j.find(name); it != j.end())
        engine::FieldTraits<std::decay_t<decltype(field)>>::Read(*it, field, ctx);
    });
  }

  static nlohmann::json Write(const R& v) {
    nlohmann::json out = nlohmann::json::object();
    R::VisitFields(v, [&](const char* name, const auto& field) {
      out[name] = engine::FieldTraits<std::decay_t<decltype(field)>>::Write(field);
    });
    return out;
  }

  static void Remap(R& v, const engine::RemapTable& table) {
    R::VisitFields(v, [&](const char*, auto& field) {
      using F = std::decay_t<decltype(field)>;
      if constexpr (engine::FieldTraits<F>::kHasRefs) engine::FieldTraits<F>::Remap(field, table);
    });
  }
};

}  // namespace hushwing::flow
