/*
 * Turns JSON files under one content folder into game objects, for scenes and for prefab
 * templates. Parsed documents are cached by relative path, and a Builder works over them in two
 * passes: it first creates the object tree and queues references through ResolveLater, then
 * ResolveAll looks up the targets once the whole tree exists. Created objects belong to the
 * Builder until Commit; an uncommitted Builder discards them, which undoes a failed load and lets
 * Validate build a file merely to check it. Changing the root empties the caches, since their keys
 * are relative paths.
 */
#include "engine/core/content.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "engine/core/atomic_file.h"
#include "engine/core/json_error.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input_actions.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {

// The content folder of an installed or built game sits beside the executable: in the package's
// share folder, or at the top of the source tree above a build folder.
std::string DefaultRoot() {
  // A set but empty variable counts as unset. A non-empty one is taken as it is, without looking
  // for a build.json there.
  if (const char* env = std::getenv("HUSHWING_CONTENT"); env && *env) return std::string(env);
  std::error_code ec;
  // The error_code overload reports failure instead of throwing: where this link does not exist,
  // the search is skipped and the fallback is "content", relative to the working directory.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path dir = exe.parent_path();
    for (const auto& candidate :
         {dir / "content", dir / ".." / "share" / "hushwing" / "content", dir / ".." / "content"})
      if (std::filesystem::is_regular_file(candidate / "build.json", ec)) return candidate.lexically_normal().string();
  }
  return "content";
}

// The default is worked out on first use and kept, so a later change of the environment has no
// effect; set_root replaces the value.
std::string& Root() {
  static std::string root = DefaultRoot();
  return root;
}

struct ContentCache {
  // Callers hold references into this map while nested prefabs add more documents. That works
  // because inserting into a std::map leaves existing elements where they are; a container that
  // moves its elements would break it.
  std::map<std::string, nlohmann::json> documents;
  // Ids rather than pointers, so a template that has since been destroyed is noticed at lookup and
  // built again.
  std::map<std::string, ObjectId> prefabs;
  std::set<std::string> building;  // prefabs being built: a cycle is an error
};

ContentCache& Cache() {
  static ContentCache cache;
  return cache;
}

// Returns the parsed file from the cache, reading it on first request. The reference stays valid
// until ClearCache runs, so nothing may clear the cache while a Builder is still walking a
// document.
const nlohmann::json& ReadDocument(const std::string& relative) {
  constexpr size_t kMaxBytes = 64 * 1024 * 1024;  // far above any real content file
  auto& docs = Cache().documents;
  if (auto it = docs.find(relative); it != docs.end()) return it->second;
  if (relative.empty()) throw ContentError("a content path must not be empty");
  // Tests for the two dots anywhere in the text, not per folder name, so a file called "a..b.json"
  // is refused as well.
  if (relative.find("..") != std::string::npos || relative[0] == '/')
    throw ContentError(relative + ": content paths stay inside the content folder");
  std::string text, problem;
  switch (ReadWholeFile(Content::PathOf(relative), text, problem, kMaxBytes)) {
    case ReadStatus::Missing: throw ContentError(relative + ": file not found in " + Content::root());
    case ReadStatus::Unreadable:
    case ReadStatus::Failed: throw ContentError(relative + ": " + problem);
    case ReadStatus::Ok: break;
  }
  try {
    // The right side of an assignment is evaluated first, so when parsing throws, no empty entry
    // is left behind to be returned as a valid document next time.
    return docs[relative] = ParseJson(text);
  } catch (const JsonError& e) { throw ContentError(relative + ": malformed JSON: " + e.what()); }
}

// Which objects a reference path starts from.
struct Scope {
  std::vector<GameObject*> roots;      // scene: roots by name
  GameObject* instanceRoot = nullptr;  // prefab: paths start below this object
  std::shared_ptr<Scope> outer;        // the file this prefab instance is placed in
};

// The roots a "/Root/Child" path starts from: those of the scene the outermost instance sits in
// (none while a prefab is built on its own).
const std::vector<GameObject*>& SceneRoots(const Scope& scope) {
  // Only the outermost scope is given roots by SetSceneScope. A reference inside a prefab inside
  // another prefab therefore climbs two links before it reaches the scene's list.
  const Scope* s = &scope;
  while (s->outer) s = s->outer.get();
  return s->roots;
}

// Splits off the first name and searches below the root that has it: "Player/Arm/Hand" looks for a
// root "Player", then for "Arm/Hand" under it. Roots may share a name: if the first match lacks
// the rest of the path, the next one is tried. Returns null when nothing fits.
GameObject* FindBelowRoots(const std::vector<GameObject*>& roots, std::string_view path) {
  std::string_view first = path.substr(0, path.find('/'));
  std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view();
  for (GameObject* root : roots)
    if (root->name() == first) {
      if (rest.empty()) return root;
      if (Transform* t = root->transform().Find(rest)) return &t->gameObject();
    }
  return nullptr;
}

// An object's name as far as it can be read before the object is checked: a name that is not text
// is refused later with its field named, so the path meanwhile says "GameObject" (or "?" for what
// is not an object at all).
std::string NameIn(const nlohmann::json& j) {
  if (!j.is_object()) return "?";
  auto name = j.find("name");
  return name != j.end() && name->is_string() ? name->get<std::string>() : "GameObject";
}

// A reference met while building, kept until ResolveAll. The scope is shared, not copied, because
// its roots or instance root are filled in only after the reference is queued. The location text
// is taken at once, since the Builder's position has moved on by the time a lookup fails.
struct PendingRef {
  std::string path;
  ReadContext::Assign assign;
  std::string wanted;
  std::shared_ptr<Scope> scope;
  std::string where;  // "file: object: Component.field"
};

class Builder final : public ReadContext {
 public:
  // Deeper nesting than any real scene or prefab; also keeps a runaway file off the stack's end.
  static constexpr int kMaxDepth = 100;

  // The chain starts with the file itself, so a prefab that instances itself is caught at the
  // first step. It is initialised from file_, which must therefore stay declared before chain_.
  explicit Builder(std::string file) : file_(std::move(file)), chain_{file_} {}
  ~Builder() override {
    // Without Commit, everything created is removed, newest first, so children go before their
    // parents. This also runs when an exception leaves the function that owns the Builder.
    if (!committed_)
      for (auto it = created_.rbegin(); it != created_.rend(); ++it) Discard(*it);
  }

  [[noreturn]] void Fail(const std::string& problem) override { throw ContentError(Where() + ": " + problem); }

  // An override can replace a list that queued assigns still point into; holding it here keeps
  // that memory alive until they have run.
  void KeepUntilResolved(std::shared_ptr<void> replaced) override { replaced_.push_back(std::move(replaced)); }

  void ResolveLater(std::string path, Assign assign, std::string wanted) override {
    pending_.push_back(PendingRef{std::move(path), std::move(assign), std::move(wanted), scope_, Where()});
  }

  // Creates one object with its components and, recursively, its children. References are only
  // queued here, as they may name objects that come later in the file. `path` serves error
  // messages alone.
  GameObject& BuildObject(const nlohmann::json& j, GameObject* parent, const std::string& path) {
    objectPath_ = path;
    component_.clear();
    field_.clear();
    if (!j.is_object()) Fail("an object must be a JSON object");
    // The depth is tested before it is raised, so 100 nested levels pass and the 101st fails. A
    // prefab instance uses two levels, one for the entry that places it and one for the prefab's
    // own root.
    if (depth_ >= kMaxDepth) Fail("objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
    struct Nest {
      int& depth;
      explicit Nest(int& d) : depth(++d) {}
      ~Nest() { --depth; }
    } nest(depth_);
    if (j.contains("prefab")) return BuildInstance(j, parent, path);
    GameObject& go = World::Get().CreateAsset(NameIn(j));
    // Recorded before anything else can fail, so the destructor finds the object even if its first
    // key is wrong.
    created_.push_back(go.id());
    if (parent) go.transform().SetParent(&parent->transform(), false);
    ApplyObjectKeys(j, go, /*allowPrefabKeys=*/false);
    if (j.contains("components")) {
      if (!j["components"].is_array()) Fail("\"components\" must be an array");
      for (const auto& cj : j["components"]) BuildComponent(cj, go);
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) Fail("\"children\" must be an array");
      for (const auto& child : j["children"]) { BuildObject(child, &go, path + "/" + NameIn(child)); }
    }
    // Building children moved the path on; messages that follow concern this object again.
    objectPath_ = path;
    return go;
  }

  // Second pass: finds each queued reference's target and hands it to the assign.
  // "/Player/Hand#Light" splits into the component type "Light" and the path "Player/Hand" from
  // the scene's roots. Without the slash, the path starts at the prefab instance's root, or at the
  // scene's roots if the reference stands in the scene file. Must run after the scope has its
  // roots or instance root.
  void ResolveAll() {
    for (auto& ref : pending_) {
      GameObject* target = nullptr;
      std::string_view componentType;
      std::string_view path = ref.path;
      size_t hash = path.find('#');
      if (hash != std::string_view::npos) {
        componentType = path.substr(hash + 1);
        path = path.substr(0, hash);
      }
      if (path.starts_with("prefab:")) {
        // May build another template with a Builder of its own. Templates that refer to each other
        // in a circle are stopped by the `building` set in Content::Prefab.
        target = &Content::Prefab(std::string(path.substr(7)));
      } else if (path.starts_with("/")) {
        // Named from the scene's roots: a prefab built on its own (a template, a check of the
        // prefab file) leaves it empty; placed in a scene, the object must be there.
        const std::vector<GameObject*>& roots = SceneRoots(*ref.scope);
        // No target can be looked up, yet the component type is still checked, so a misspelt type
        // shows even when a prefab is checked alone.
        if (roots.empty()) {
          if (!componentType.empty() && !Registry::Get().Find(componentType))
            throw ContentError(ref.where + ": reference '" + ref.path + "' names unknown component type '" +
                               std::string(componentType) + "'");
          continue;
        }
        target = FindBelowRoots(roots, path.substr(1));
      } else if (ref.scope->instanceRoot) {
        Transform* t = (path.empty() || path == ".") ? &ref.scope->instanceRoot->transform()
                                                     : ref.scope->instanceRoot->transform().Find(path);
        target = t ? &t->gameObject() : nullptr;
      } else {
        target = FindBelowRoots(ref.scope->roots, path);
      }
      if (!target) throw ContentError(ref.where + ": reference '" + ref.path + "' names no object");
      if (!componentType.empty() && !Registry::Get().Find(componentType))
        throw ContentError(ref.where + ": reference '" + ref.path + "' names unknown component type '" +
                           std::string(componentType) + "'");
      if (!ref.assign(*target, componentType))
        throw ContentError(ref.where + ": reference '" + ref.path + "' does not lead to " + ref.wanted);
    }
    // The assigns are dropped before the lists they may point into.
    pending_.clear();
    replaced_.clear();
  }

  // Expects scope_ to be the outermost one again, as BuildInstance leaves it. References queued
  // earlier share this scope and so see the roots.
  void SetSceneScope(std::vector<GameObject*> roots) { scope_->roots = std::move(roots); }
  void SetInstanceRoot(GameObject& root) { scope_->instanceRoot = &root; }
  void Commit() { committed_ = true; }

 private:
  // Gives the current position, as in "scenes/a.json: Lamp/Bulb: Light.range" for a component's
  // field, or "scenes/a.json: Lamp: layer" for an object's own key. It is only as accurate as the
  // three position fields, which each step has to set and clear.
  std::string Where() const {
    std::string w = file_ + ": " + (objectPath_.empty() ? "(file)" : objectPath_);
    if (!component_.empty()) w += ": " + component_;
    if (!field_.empty()) w += (component_.empty() ? ": " : ".") + field_;
    return w;
  }

  static void Discard(ObjectId id) {
    // Looked up by id, so an object that is already gone is skipped.
    if (auto* go = dynamic_cast<GameObject*>(Object::Find(id))) World::Get().DiscardAsset(*go);
  }

  // Writes just the keys present, so a prefab instance that gives only "position" keeps the
  // prefab's rotation and scale. "components" and "children" are accepted as known keys but left
  // to the caller.
  void ApplyObjectKeys(const nlohmann::json& j, GameObject& go, bool allowPrefabKeys) {
    static const std::set<std::string> keys{"name",     "tag",   "layer",      "active",  "position",
                                            "rotation", "scale", "components", "children"};
    for (auto& [key, value] : j.items()) {
      if (allowPrefabKeys && (key == "prefab" || key == "overrides")) continue;
      if (!keys.count(key)) Fail("unknown key '" + key + "'");
      // Set before the value is read, so an error raised by FieldTraits through Fail names this
      // key.
      field_ = key;
      if (key == "name") {
        if (!value.is_string()) Fail("expected a string");
        go.set_name(value.get<std::string>());
      } else if (key == "tag") {
        if (!value.is_string()) Fail("expected a string");
        go.set_tag(value.get<std::string>());
      } else if (key == "layer") {
        int layer = 0;
        FieldTraits<int>::Read(value, layer, *this);
        if (layer < 0 || layer > 31) Fail("layer must be 0 to 31");
        go.set_layer(layer);
      } else if (key == "active") {
        bool active = true;
        FieldTraits<bool>::Read(value, active, *this);
        go.SetActive(active);
      } else if (key == "position") {
        glm::vec3 p;
        FieldTraits<glm::vec3>::Read(value, p, *this);
        go.transform().set_localPosition(p);
      } else if (key == "rotation") {
        glm::quat q;
        FieldTraits<glm::quat>::Read(value, q, *this);
        go.transform().set_localRotation(q);
      } else if (key == "scale") {
        glm::vec3 s;
        FieldTraits<glm::vec3>::Read(value, s, *this);
        go.transform().set_localScale(s);
      }
    }
    field_.clear();
  }

  void BuildComponent(const nlohmann::json& cj, GameObject& go) {
    component_.clear();
    field_.clear();
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) Fail("a component needs a \"type\" name");
    const std::string typeName = cj["type"].get<std::string>();
    component_ = typeName;
    const ComponentType* type = Registry::Get().Find(typeName);
    if (!type) Fail("unknown component type");
    Component& c = go.AddComponent(type->create());
    ReadFields(cj, *type, c);
    component_.clear();
  }

  // Serves new components and overrides alike: fields the JSON does not mention keep their present
  // value, be it the type's default or the prefab's.
  void ReadFields(const nlohmann::json& cj, const ComponentType& type, Component& c) {
    for (auto& [key, value] : cj.items()) {
      if (key == "type") continue;
      field_ = key;
      if (key == "enabled") {
        bool on = true;
        FieldTraits<bool>::Read(value, on, *this);
        c.set_enabled(on);
        continue;
      }
      const FieldInfo* f = type.FindField(key);
      if (!f) Fail("unknown field");
      f->read(c, value, *this);
    }
    field_.clear();
  }

  // Builds the prefab, then applies what the placing file adds: object keys, extra components and
  // children, and overrides last.
  GameObject& BuildInstance(const nlohmann::json& j, GameObject* parent, const std::string& path) {
    field_ = "prefab";
    if (!j["prefab"].is_string()) Fail("expected a path");
    const std::string prefabPath = j["prefab"].get<std::string>();
    // With a.json placing b.json and b.json placing a.json, the chain is a, b when a comes up
    // again, and the message reads "a.json -> b.json -> a.json".
    if (std::find(chain_.begin(), chain_.end(), prefabPath) != chain_.end()) {
      std::string cycle;
      for (const std::string& f : chain_) cycle += f + " -> ";
      Fail("prefab cycle: " + cycle + prefabPath);
    }
    const nlohmann::json& prefab = LoadPrefabDocument(prefabPath);
    field_.clear();
    chain_.push_back(prefabPath);
    // The prefab's own references resolve inside the instance.
    auto outer = scope_;
    scope_ = std::make_shared<Scope>();
    scope_->outer = outer;
    std::string outerFile = file_;
    file_ = prefabPath;
    GameObject& go = BuildObject(prefab, parent, NameIn(prefab));
    // References queued during the build hold this same scope, so they see the root although it is
    // set only now.
    scope_->instanceRoot = &go;
    chain_.pop_back();
    file_ = outerFile;
    // Restored before the instance's own keys are read: references in its extra components and
    // overrides belong to the placing file and start from that file's scope.
    scope_ = outer;
    objectPath_ = path;
    ApplyObjectKeys(j, go, /*allowPrefabKeys=*/true);
    if (j.contains("components") || j.contains("children")) {
      // Extra components and children on an instance are added after the prefab's own.
      if (j.contains("components"))
        for (const auto& cj : j["components"]) BuildComponent(cj, go);
      if (j.contains("children"))
        for (const auto& child : j["children"]) BuildObject(child, &go, path + "/" + NameIn(child));
      objectPath_ = path;
    }
    // Comes last, so overrides can also reach the components and children just added.
    if (j.contains("overrides")) ApplyOverrides(j["overrides"], go, path);
    return go;
  }

  void ApplyOverrides(const nlohmann::json& overrides, GameObject& instance, const std::string& path) {
    if (!overrides.is_object()) Fail("\"overrides\" must be an object of \"Child/Path#Component\": {fields}");
    for (auto& [target, fields] : overrides.items()) {
      objectPath_ = path;
      component_.clear();
      field_.clear();
      // "Door/Handle#Light" changes fields of the Light on Door/Handle, "#Light" those of the
      // Light on the instance's root, and "Door" without a hash sets object keys such as position.
      size_t hash = target.find('#');
      std::string childPath = target.substr(0, hash);
      std::string typeName = hash == std::string::npos ? "" : target.substr(hash + 1);
      Transform* t =
          childPath.empty() || childPath == "." ? &instance.transform() : instance.transform().Find(childPath);
      if (!t) Fail("override target '" + target + "' names no object in the prefab");
      objectPath_ = path + (childPath.empty() || childPath == "." ? "" : "/" + childPath);
      if (typeName.empty()) {
        if (!fields.is_object()) Fail("override of '" + target + "' must be an object");
        ApplyObjectKeys(fields, t->gameObject(), false);
        continue;
      }
      component_ = typeName;
      const ComponentType* type = Registry::Get().Find(typeName);
      if (!type) Fail("unknown component type");
      Component* c = nullptr;
      // With several components of one type on the object, the first is the one changed.
      for (auto& comp : t->gameObject().components())
        if (detail::RegisteredName(*comp) == typeName) {
          c = comp.get();
          break;
        }
      if (!c) Fail("the prefab has no such component here");
      if (!fields.is_object()) Fail("override must be an object of fields");
      ReadFields(fields, *type, *c);
    }
    component_.clear();
    objectPath_ = path;
  }

  const nlohmann::json& LoadPrefabDocument(const std::string& prefabPath) {
    try {
      return ReadDocument(prefabPath);
    } catch (const ContentError& e) { Fail(e.what()); }
  }

  std::string file_;
  std::vector<std::string> chain_;  // the file being built and the prefabs being instanced in it
  int depth_ = 0;
  std::string objectPath_, component_, field_;
  std::shared_ptr<Scope> scope_ = std::make_shared<Scope>();
  std::vector<PendingRef> pending_;
  std::vector<std::shared_ptr<void>> replaced_;  // lists overrides replaced, until resolved
  std::vector<ObjectId> created_;
  bool committed_ = false;
};

// Builds and resolves a scene but does not commit, leaving the caller to keep the objects
// (LoadScene) or let them be discarded (Validate).
std::vector<GameObject*> BuildSceneObjects(Builder& b, const std::string& file) {
  const nlohmann::json& doc = ReadDocument(file);
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
    throw ContentError(file + ": a scene needs an \"objects\" array");
  for (auto& [key, _] : doc.items())
    if (key != "objects" && key != "name") throw ContentError(file + ": unknown key '" + key + "'");
  std::vector<GameObject*> roots;
  for (const auto& j : doc["objects"]) { roots.push_back(&b.BuildObject(j, nullptr, NameIn(j))); }
  // Has to come between building and resolving: with no roots set, paths that start with "/" would
  // be skipped silently.
  b.SetSceneScope(roots);
  b.ResolveAll();
  return roots;
}

bool IsSceneDocument(const nlohmann::json& doc) { return doc.is_object() && doc.contains("objects"); }

}  // namespace

const std::string& Content::root() { return Root(); }
void Content::set_root(std::string root) {
  Root() = std::move(root);
  ClearCache();
}
std::string Content::PathOf(const std::string& relative) { return Root() + "/" + relative; }

std::vector<std::string> Content::ReadBuildList() {
  const nlohmann::json& doc = ReadDocument("build.json");
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    throw ContentError("build.json: needs a \"scenes\" array of scene paths");
  std::vector<std::string> scenes;
  for (const auto& s : doc["scenes"]) {
    if (!s.is_string()) throw ContentError("build.json: scenes: every entry must be a path");
    scenes.push_back(s.get<std::string>());
  }
  return scenes;
}

std::vector<std::string> Content::ReadDevelopmentList() {
  const nlohmann::json& doc = ReadDocument("build.json");
  // Unlike "scenes", this list is optional, and without it the result is empty.
  if (!doc.is_object() || !doc.contains("development")) return {};
  const nlohmann::json& list = doc["development"];
  if (!list.is_array()) throw ContentError("build.json: \"development\" is not a list of scene paths");
  std::vector<std::string> scenes;
  for (const auto& s : list) {
    if (!s.is_string()) throw ContentError("build.json: \"development\" holds a non-text entry");
    scenes.push_back(s.get<std::string>());
  }
  return scenes;
}

void Content::ReadLayerNames() {
  const nlohmann::json& doc = ReadDocument("build.json");
  if (!doc.is_object() || !doc.contains("layers")) return;
  if (std::string problem = LayerMask::SetLayerNames(doc["layers"]); !problem.empty())
    throw ContentError("build.json: layers: " + problem);
}

void Content::InstallSceneLoader() {
  World& world = World::Get();
  // Goes before any scene can load, since masks in scenes may name layers.
  ReadLayerNames();
  world.SetBuildList(ReadBuildList());
  world.SetSceneLoader([](const std::string& path, int handle) { LoadScene(path, handle); });
}

void Content::LoadScene(const std::string& relativePath, int sceneHandle) {
  Builder b(relativePath);
  std::vector<GameObject*> roots = BuildSceneObjects(b, relativePath);
  // Everything that can fail in the file has passed by now, so the world adopts either all the
  // roots or, after an exception, none.
  b.Commit();
  for (GameObject* root : roots) World::Get().Adopt(*root, sceneHandle);
}

// Returns the shared template for a prefab file, building it on first use. It is cached only once
// fully resolved, so a failed build leaves no entry and the next call tries again.
GameObject& Content::Prefab(const std::string& relativePath) {
  ContentCache& cache = Cache();
  if (auto it = cache.prefabs.find(relativePath); it != cache.prefabs.end())
    if (auto* go = dynamic_cast<GameObject*>(Object::Find(it->second))) return *go;
  // Reached when resolving a template's "prefab:" references leads back to the same file, directly
  // or through others. Without this the calls would recurse without end.
  if (cache.building.count(relativePath)) throw ContentError(relativePath + ": prefab refers to itself");
  cache.building.insert(relativePath);
  // Erases the mark on every way out, exceptions included; a mark left behind would make later
  // calls report a false cycle.
  struct Done {
    std::string path;
    ~Done() { Cache().building.erase(path); }
  } done{relativePath};
  Builder b(relativePath);
  // The empty path makes messages about the root say "(file)", and those about a child "/Child".
  GameObject& go = b.BuildObject(ReadDocument(relativePath), nullptr, "");
  b.SetInstanceRoot(go);  // references inside a template resolve below its root
  b.ResolveAll();
  b.Commit();
  cache.prefabs[relativePath] = go.id();
  return go;
}

void Content::Validate(const std::string& relativePath) {
  const nlohmann::json& doc = ReadDocument(relativePath);
  // Templates fetched through "prefab:" references are committed by their own Builders, so they
  // stay cached after this one has gone.
  Builder b(relativePath);  // discards everything it built when it goes
  if (IsSceneDocument(doc)) {
    BuildSceneObjects(b, relativePath);
  } else {
    b.SetInstanceRoot(b.BuildObject(doc, nullptr, ""));
    b.ResolveAll();
  }
}

// Searches subfolders too and returns paths that ReadDocument accepts, such as
// "prefabs/doors/a.json" for the folder "prefabs". `extension` includes its dot. A folder that
// does not exist gives an empty list.
std::vector<std::string> Content::FilesIn(const std::string& folder, const std::string& extension) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  const fs::path start = fs::path(Root()) / folder;
  if (!fs::is_directory(start, ec)) return files;
  // Named by where they sit in the folder, as the game opens them: a symlinked file keeps the name
  // of its link, wherever it leads.
  for (auto it = fs::recursive_directory_iterator(start, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code dangling;  // a link to nowhere is no file, and the listing goes on
    if (it->is_regular_file(dangling) && it->path().extension() == extension)
      files.push_back((fs::path(folder) / it->path().lexically_relative(start)).generic_string());
  }
  // Directory order is unspecified; sorting makes CheckAll go through files, and so report the
  // first problem, in the same order each time.
  std::sort(files.begin(), files.end());
  return files;
}

// Returns the first problem found, or an empty text when there is none.
std::string Content::CheckAll() {
  try {
    ReadLayerNames();  // masks in scenes may name layers
    for (const std::string& scene : ReadBuildList()) {
      // Only existence is tested here, so that the message can name build.json; the sweep below
      // builds what lies under "prefabs" and "scenes".
      if (!std::filesystem::exists(PathOf(scene)))
        throw ContentError("build.json: scene '" + scene + "' does not exist");
    }
    for (const char* folder : {"prefabs", "scenes"})
      for (const std::string& f : FilesIn(folder, ".json")) Validate(f);
    for (const std::string& f : FilesIn("input", ".json")) InputActionAsset::Load(f);
  } catch (const std::exception& e) { return e.what(); }
  return {};
}

// Forgets the template ids without destroying the objects. `building` is left alone, because its
// entries belong to Prefab calls still in progress, which remove their own.
void Content::ClearCache() {
  Cache().documents.clear();
  Cache().prefabs.clear();
}

}  // namespace engine
