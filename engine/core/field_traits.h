// How each editor field type is read from content, written for the inspector and remapped when
// a tree is cloned. Add a specialisation to support a new field type.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine {

struct ObjectIdHash {
  size_t operator()(ObjectId id) const { return std::hash<uint64_t>()((uint64_t(id.index) << 32) | id.generation); }
};
// Original object or component id to its clone's.
using RemapTable = std::unordered_map<ObjectId, ObjectId, ObjectIdHash>;

// Handed to field readers by the loader: reports problems and resolves references once every
// object of the file exists.
class ReadContext {
 public:
  virtual ~ReadContext() = default;
  [[noreturn]] virtual void Fail(const std::string& problem) = 0;
  // `assign` gets the object the path names and the component type after '#' (may be empty);
  // it returns false when the target does not have the wanted type.
  using Assign = std::function<bool(GameObject&, std::string_view componentType)>;
  virtual void ResolveLater(std::string path, Assign assign, std::string wanted) = 0;
  // Holds what a field held before content read it again (a prefab override replacing a list)
  // until the pending references are resolved: those of the first read still point into it.
  virtual void KeepUntilResolved(std::shared_ptr<void> replaced) = 0;
};

template <typename T, typename = void>
struct FieldTraits;

namespace detail {
inline const char* JsonTypeName(const nlohmann::json& j) { return j.type_name(); }
template <typename V>
[[noreturn]] void WrongType(const nlohmann::json& j, ReadContext& ctx, const char* wanted) {
  ctx.Fail(std::string("expected ") + wanted + ", found " + JsonTypeName(j));
  __builtin_unreachable();
}
// A whole number of the content that fits in [min, max]; huge unsigned values are refused, not
// wrapped.
inline bool WholeInRange(const nlohmann::json& j, int64_t min, int64_t max) {
  if (j.is_number_unsigned())
    return j.get<uint64_t>() <= uint64_t(max) && (min <= 0 || j.get<uint64_t>() >= uint64_t(min));
  int64_t x = j.get<int64_t>();
  return x >= min && x <= max;
}
// A finite number that fits in a float.
inline bool FitsFloat(double d) { return std::isfinite(d) && std::abs(d) <= double(std::numeric_limits<float>::max()); }
// Finds the component of type T on `go`, by registered type name when one is given.
template <typename T>
T* PickComponent(GameObject& go, std::string_view componentType);
}  // namespace detail

template <>
struct FieldTraits<bool> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "bool"; }
  static void Read(const nlohmann::json& j, bool& v, ReadContext& ctx) {
    if (!j.is_boolean()) detail::WrongType<bool>(j, ctx, "a boolean");
    v = j.get<bool>();
  }
  static nlohmann::json Write(bool v) { return v; }
};

template <>
struct FieldTraits<int> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "int"; }
  static void Read(const nlohmann::json& j, int& v, ReadContext& ctx) {
    if (!j.is_number_integer()) detail::WrongType<int>(j, ctx, "an integer");
    if (!detail::WholeInRange(j, INT32_MIN, INT32_MAX)) ctx.Fail("integer out of range: " + j.dump());
    v = int(j.get<int64_t>());
  }
  static nlohmann::json Write(int v) { return v; }
};

template <typename F>
struct FieldTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "float"; }
  static void Read(const nlohmann::json& j, F& v, ReadContext& ctx) {
    if (!j.is_number()) detail::WrongType<F>(j, ctx, "a number");
    double d = j.get<double>();
    if (!std::isfinite(d)) ctx.Fail("number is not finite");
    if (sizeof(F) < sizeof(double) && !detail::FitsFloat(d)) ctx.Fail("number out of range: " + j.dump());
    v = F(d);
  }
  static nlohmann::json Write(F v) { return v; }
};

template <typename E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "enum"; }
  static void Read(const nlohmann::json& j, E& v, ReadContext& ctx) {
    if (!j.is_number_integer()) detail::WrongType<E>(j, ctx, "an integer (enum value)");
    if (!detail::WholeInRange(j, INT32_MIN, INT32_MAX)) ctx.Fail("integer out of range: " + j.dump());
    v = E(j.get<int>());
  }
  static nlohmann::json Write(E v) { return int(v); }
};

template <>
struct FieldTraits<std::string> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "string"; }
  static void Read(const nlohmann::json& j, std::string& v, ReadContext& ctx) {
    if (!j.is_string()) detail::WrongType<std::string>(j, ctx, "a string");
    v = j.get<std::string>();
  }
  static nlohmann::json Write(const std::string& v) { return v; }
};

template <int N>
struct VecTraits {
  using V = glm::vec<N, float, glm::defaultp>;
  static constexpr bool kHasRefs = false;
  static void Read(const nlohmann::json& j, V& v, ReadContext& ctx) {
    if (!j.is_array() || j.size() != size_t(N)) ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
      if (!j[size_t(i)].is_number()) ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
      double d = j[size_t(i)].get<double>();
      if (!std::isfinite(d)) ctx.Fail("number is not finite");
      if (!detail::FitsFloat(d)) ctx.Fail("number out of range: " + j[size_t(i)].dump());
      v[i] = float(d);
    }
  }
  static nlohmann::json Write(const V& v) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};
template <>
struct FieldTraits<glm::vec2> : VecTraits<2> {
  static const char* Name() { return "vec2"; }
};
template <>
struct FieldTraits<glm::vec3> : VecTraits<3> {
  static const char* Name() { return "vec3"; }
};
template <>
struct FieldTraits<glm::vec4> : VecTraits<4> {
  static const char* Name() { return "vec4"; }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<glm::quat> {
  static constexpr bool kHasRefs = false;
  static const char* Name() { return "rotation"; }
  static void Read(const nlohmann::json& j, glm::quat& v, ReadContext& ctx);
  static nlohmann::json Write(const glm::quat& v);
};

template <typename T>
struct FieldTraits<std::vector<T>> {
  static constexpr bool kHasRefs = FieldTraits<T>::kHasRefs;
  static const char* Name() { return "list"; }
  static void Read(const nlohmann::json& j, std::vector<T>& v, ReadContext& ctx) {
    if (!j.is_array()) detail::WrongType<T>(j, ctx, "an array");
    if constexpr (kHasRefs)
      if (!v.empty()) ctx.KeepUntilResolved(std::make_shared<std::vector<T>>(std::move(v)));
    v.clear();
    v.resize(j.size());  // sized once: deferred references keep pointing at their element
    for (size_t i = 0; i < j.size(); ++i) FieldTraits<T>::Read(j[i], v[i], ctx);
  }
  static nlohmann::json Write(const std::vector<T>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const T& x : v) a.push_back(FieldTraits<T>::Write(x));
    return a;
  }
  static void Remap(std::vector<T>& v, const RemapTable& table) {
    if constexpr (kHasRefs)
      for (T& x : v) FieldTraits<T>::Remap(x, table);
  }
};

// References: a path within the scene ("Hero/Model#Animator"), "prefab:prefabs/coin.json", or null.
template <typename T>
struct FieldTraits<Ref<T>> {
  static constexpr bool kHasRefs = true;
  static const char* Name() { return "reference"; }
  static void Read(const nlohmann::json& j, Ref<T>& v, ReadContext& ctx) {
    v = nullptr;
    if (j.is_null()) return;
    if (!j.is_string()) detail::WrongType<T>(j, ctx, "a reference path or null");
    Ref<T>* slot = &v;
    ctx.ResolveLater(
        j.get<std::string>(),
        [slot](GameObject& go, std::string_view type) {
          if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>) {
            if (!type.empty()) return false;
            *slot = &go;
            return true;
          } else {
            T* c = detail::PickComponent<T>(go, type);
            *slot = c;
            return c != nullptr;
          }
        },
        TypeDisplayName(typeid(T)));
  }
  static nlohmann::json Write(const Ref<T>& v);
  static void Remap(Ref<T>& v, const RemapTable& table) {
    auto it = table.find(v.id());
    if (it != table.end()) v = static_cast<T*>(Object::Find(it->second));
  }
};

// A list of calls: [{"target": "Panel#VictoryPanel", "method": "Continue", "arg": 3}]
template <>
struct FieldTraits<PersistentEvent> {
  static constexpr bool kHasRefs = true;
  static const char* Name() { return "event"; }
  static void Read(const nlohmann::json& j, PersistentEvent& v, ReadContext& ctx);
  static nlohmann::json Write(const PersistentEvent& v);
  static void Remap(PersistentEvent& v, const RemapTable& table);
};

template <typename T>
nlohmann::json FieldTraits<Ref<T>>::Write(const Ref<T>& v) {
  T* p = v.get();
  if (!p) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>)
    return p->name();
  else
    return p->name();
}

namespace detail {
std::string_view RegisteredName(const Component& c);
template <typename T>
T* PickComponent(GameObject& go, std::string_view componentType) {
  for (auto& c : go.components()) {
    if (!componentType.empty() && RegisteredName(*c) != componentType) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}
}  // namespace detail

}  // namespace engine
