// The component registry: each component type registers its editor fields and bindable methods
// once, next to its class. The content loader, the validator, Instantiate and the inspector all
// read the same table.
//
//   HUSHWING_COMPONENT(Guard) {
//     type.Field("speed", &Guard::speed)
//         .Field("waypoints", &Guard::waypoints)
//         .Method("Stop", &Guard::Stop);
//   }
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/field_traits.h"
#include "engine/core/object.h"

namespace engine {

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<void(Component&, const nlohmann::json&, ReadContext&)> read;
  std::function<nlohmann::json(const Component&)> write;
  std::function<void(const Component& from, Component& to)> copy;
  std::function<void(Component&, const RemapTable&)> remap;
};

struct MethodInfo {
  std::string name;
  bool takesInt = false;
  std::function<void(Component&, int)> call;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::type_index base = typeid(void);  // registered base whose fields and methods are inherited

  // Own fields and methods first, then the base's, resolved at call time so that registration
  // order across files does not matter.
  std::vector<const FieldInfo*> AllFields() const;
  std::vector<const MethodInfo*> AllMethods() const;
  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
};

class Registry {
 public:
  static Registry& Get();
  ComponentType& Add(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create);
  const ComponentType* Find(std::string_view name) const;
  const ComponentType* Find(std::type_index type) const;
  const std::vector<std::unique_ptr<ComponentType>>& types() const { return types_; }

 private:
  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, ComponentType*> byName_;
  std::unordered_map<std::type_index, ComponentType*> byType_;
};

template <typename T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  template <typename Base, typename V>
  TypeBuilder& Field(std::string name, V Base::*member) {
    static_assert(std::is_base_of_v<Base, T>);
    FieldInfo f;
    f.name = name;
    f.typeName = FieldTraits<V>::Name();
    f.read = [member](Component& c, const nlohmann::json& j, ReadContext& ctx) {
      FieldTraits<V>::Read(j, static_cast<T&>(c).*member, ctx);
    };
    f.write = [member](const Component& c) { return FieldTraits<V>::Write(static_cast<const T&>(c).*member); };
    f.copy = [member](const Component& from, Component& to) {
      static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
    };
    if constexpr (FieldTraits<V>::kHasRefs) {
      f.remap = [member](Component& c, const RemapTable& table) {
        FieldTraits<V>::Remap(static_cast<T&>(c).*member, table);
      };
    }
    type_.fields.push_back(std::move(f));
    return *this;
  }

  template <typename Base>
  TypeBuilder& Method(std::string name, void (Base::*method)()) {
    type_.methods.push_back(
        MethodInfo{std::move(name), false, [method](Component& c, int) { (static_cast<T&>(c).*method)(); }});
    return *this;
  }
  // A button ignores what the method returns (a setter that returns its object for chaining).
  template <typename Base, typename R>
  TypeBuilder& Method(std::string name, R (Base::*method)(int)) {
    type_.methods.push_back(
        MethodInfo{std::move(name), true, [method](Component& c, int v) { (static_cast<T&>(c).*method)(v); }});
    return *this;
  }

  // Copies the fields and methods of an already registered base type.
  template <typename Base>
  TypeBuilder& Inherit() {
    static_assert(std::is_base_of_v<Base, T>);
    type_.base = typeid(Base);
    return *this;
  }

 private:
  ComponentType& type_;
};

template <typename T>
TypeBuilder<T> RegisterComponent(std::string name) {
  ComponentType& type = Registry::Get().Add(std::move(name), typeid(T), [] { return std::make_unique<T>(); });
  return TypeBuilder<T>(type);
}

// Calls a bindable method by name; false when the component's type has no such method.
bool CallMethod(Component& target, std::string_view method, int arg = 0);

// Copies every registered field of one component to another of the same type, with references
// remapped through `table` (used by Instantiate).
void CopyFields(const Component& from, Component& to, const RemapTable& table);

}  // namespace engine

#define HUSHWING_CONCAT_INNER(a, b) a##b
#define HUSHWING_CONCAT(a, b) HUSHWING_CONCAT_INNER(a, b)

// Registers a component under its C++ name. The body receives `type`, a TypeBuilder<T>.
// Registration runs during static initialisation; layers are linked whole so none is dropped.
#define HUSHWING_COMPONENT_NAMED(T, NAME)                                                \
  static void HUSHWING_CONCAT(RegisterFields_, __LINE__)(::engine::TypeBuilder<T> type); \
  static const bool HUSHWING_CONCAT(kRegistered_, __LINE__) = [] {                       \
    HUSHWING_CONCAT(RegisterFields_, __LINE__)(::engine::RegisterComponent<T>(NAME));    \
    return true;                                                                         \
  }();                                                                                   \
  static void HUSHWING_CONCAT(RegisterFields_, __LINE__)([[maybe_unused]] ::engine::TypeBuilder<T> type)
#define HUSHWING_COMPONENT(T) HUSHWING_COMPONENT_NAMED(T, #T)
