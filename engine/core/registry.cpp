/*
 * Keeps a table of component types, found by name or by C++ type, and uses it to reach fields and
 * methods at run time. Lookups of fields and methods start at a component's own type and climb
 * through registered bases. Calling by name, copying fields and firing bound events rest on those
 * lookups. Events read from JSON get their method names at once, but their targets are bound later
 * through callbacks handed to the read context.
 */
#include "engine/core/registry.h"

#include "engine/core/log.h"
#include "engine/core/mathf.h"

namespace engine {

// Built on the first call, so code running during static initialisation can use it whatever the
// order of the source files.
Registry& Registry::Get() {
  static Registry registry;
  return registry;
}

ComponentType& Registry::Add(std::string name, std::type_index type,
                             std::function<std::unique_ptr<Component>()> create) {
  // Checked before anything is stored, so a duplicate name leaves the registry unchanged.
  if (byName_.count(name)) throw std::logic_error("component type '" + name + "' is registered twice");
  auto t = std::make_unique<ComponentType>();
  t->name = name;
  t->type = type;
  t->create = std::move(create);
  ComponentType* raw = t.get();
  // The vector owns the types while both maps hold plain pointers; these survive growth of the
  // vector because each type has its own allocation.
  types_.push_back(std::move(t));
  byName_[name] = raw;
  byType_[type] = raw;
  return *raw;
}

const ComponentType* Registry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* Registry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const FieldInfo*> ComponentType::AllFields() const {
  std::vector<const FieldInfo*> out;
  // Own fields come first, then those of each base. The climb ends at the first base that is not
  // registered, so anything above it is not reached.
  for (const ComponentType* t = this; t; t = Registry::Get().Find(t->base))
    for (auto& f : t->fields) out.push_back(&f);
  return out;
}

std::vector<const MethodInfo*> ComponentType::AllMethods() const {
  std::vector<const MethodInfo*> out;
  for (const ComponentType* t = this; t; t = Registry::Get().Find(t->base))
    for (auto& m : t->methods) out.push_back(&m);
  return out;
}

const FieldInfo* ComponentType::FindField(std::string_view field) const {
  // The search starts at the most derived type, so its field hides a base field of the same name.
  for (const ComponentType* t = this; t; t = Registry::Get().Find(t->base))
    for (auto& f : t->fields)
      if (f.name == field) return &f;
  return nullptr;
}

const MethodInfo* ComponentType::FindMethod(std::string_view method) const {
  for (const ComponentType* t = this; t; t = Registry::Get().Find(t->base))
    for (auto& m : t->methods)
      if (m.name == method) return &m;
  return nullptr;
}

bool CallMethod(Component& target, std::string_view method, int arg) {
  // typeid gives the object's dynamic type and the match is exact: an unregistered subclass finds
  // nothing, even if its base is registered.
  const ComponentType* type = Registry::Get().Find(typeid(target));
  const MethodInfo* info = type ? type->FindMethod(method) : nullptr;
  if (!info) return false;
  info->call(target, arg);
  return true;
}

void CopyFields(const Component& from, Component& to, const RemapTable& table) {
  const ComponentType* type = Registry::Get().Find(typeid(from));
  if (!type) return;
  for (const FieldInfo* f : type->AllFields()) {
    f->copy(from, to);
    // Must follow the copy, which would otherwise overwrite the remapped value.
    if (f->remap) f->remap(to, table);
  }
}

void PersistentEvent::Invoke() {
  // Indexed, with the size read again on each pass, because a call may change the list and
  // invalidate iterators.
  for (size_t i = 0; i < calls.size(); ++i) {
    PersistentCall call = calls[i];  // a call may rebind the event
    Component* target = call.target.get();
    if (!target) continue;
    if (!CallMethod(*target, call.method, call.arg))
      Debug::LogError("Bound method " + call.method + " is missing on " + std::string(target->typeName()), target);
  }
  listeners_.Invoke();
}

namespace detail {
std::string_view RegisteredName(const Component& c) {
  // The view points into the registered type's own name; an unregistered component gives an empty
  // view.
  const ComponentType* type = Registry::Get().Find(typeid(c));
  return type ? std::string_view(type->name) : std::string_view();
}
}  // namespace detail

void FieldTraits<glm::quat>::Read(const nlohmann::json& j, glm::quat& v, ReadContext& ctx) {
  glm::vec3 e(0.0f);
  FieldTraits<glm::vec3>::Read(j, e, ctx);
  v = Quaternion::Euler(e);
}

nlohmann::json FieldTraits<glm::quat>::Write(const glm::quat& v) {
  return FieldTraits<glm::vec3>::Write(Quaternion::EulerAngles(v));
}

void FieldTraits<PersistentEvent>::Read(const nlohmann::json& j, PersistentEvent& v, ReadContext& ctx) {
  if (!j.is_array()) ctx.Fail("expected an array of calls like {\"target\": \"Panel#Type\", \"method\": \"Name\"}");
  v.calls.clear();
  v.calls.resize(j.size());
  // Marks this read so that callbacks from an earlier one can tell they are outdated. If the first
  // read gets 1 and an override gets 2, the first read's callbacks see 2, not 1, and leave the new
  // calls alone.
  const unsigned read = ++v.contentReads;
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& call = j[i];
    if (!call.is_object() || !call.contains("target") || !call["target"].is_string() || !call.contains("method") ||
        !call["method"].is_string())
      ctx.Fail("call " + std::to_string(i) + " needs a \"target\" path and a \"method\" name");
    for (auto& [key, _] : call.items())
      if (key != "target" && key != "method" && key != "arg")
        ctx.Fail("call " + std::to_string(i) + " has unknown key '" + key + "'");
    PersistentCall& slot = v.calls[i];
    slot.method = call["method"].get<std::string>();
    if (call.contains("arg")) {
      if (!call["arg"].is_number_integer() || !detail::WholeInRange(call["arg"], INT32_MIN, INT32_MAX))
        ctx.Fail("call " + std::to_string(i) + ": \"arg\" must be a 32-bit integer");
      slot.hasArg = true;
      slot.arg = call["arg"].get<int>();
    }
    PersistentEvent* event = &v;
    // The callback keeps the event's address and an index, so the event must stay where it is
    // until targets are resolved.
    ctx.ResolveLater(
        call["target"].get<std::string>(),
        [event, read, i](GameObject& go, std::string_view type) {
          if (event->contentReads != read) return true;  // replaced by an override since
          PersistentCall* p = &event->calls[i];
          for (auto& c : go.components()) {
            const Component& component = *c;
            // An empty type accepts any component; otherwise the registered name must match
            // exactly, so naming a base does not select a derived component.
            if (!type.empty() && detail::RegisteredName(component) != type) continue;
            const ComponentType* t = Registry::Get().Find(typeid(component));
            const MethodInfo* m = t ? t->FindMethod(p->method) : nullptr;
            // The presence of "arg" must agree with the method's signature; the first component
            // that fits wins.
            if (m && m->takesInt == p->hasArg) {
              p->target = c.get();
              return true;
            }
          }
          return false;
        },
        "a component with bindable method '" + slot.method + "'" + (slot.hasArg ? " (int)" : " ()"));
  }
}

nlohmann::json FieldTraits<PersistentEvent>::Write(const PersistentEvent& v) {
  nlohmann::json a = nlohmann::json::array();
  for (auto& c : v.calls) {
    nlohmann::json call{{"target", c.target ? c.target->name() : std::string()}, {"method", c.method}};
    // Written only when present, since reading uses its presence to choose between int and
    // no-argument methods.
    if (c.hasArg) call["arg"] = c.arg;
    a.push_back(call);
  }
  return a;
}

void FieldTraits<PersistentEvent>::Remap(PersistentEvent& v, const RemapTable& table) {
  for (auto& c : v.calls) FieldTraits<Ref<Component>>::Remap(c.target, table);
}

}  // namespace engine
