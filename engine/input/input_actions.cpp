/*
 * Reads input action assets from JSON and turns control values into action values and events. The
 * reader checks names, paths, processors and composites while loading, so a malformed asset fails
 * there with its position. Enabling an action resolves its bindings to control pointers and
 * registers it with InputSystem, which then calls its update once a frame; that combines the
 * sources, applies processors and fires started, performed or canceled. Changing the asset's mask
 * or device list resolves the enabled actions again. Listeners may disable or destroy an action
 * while it is firing, so code after a callback must check the result before touching members.
 */
#include "engine/input/input_actions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/atomic_file.h"
#include "engine/core/content.h"
#include "engine/core/json_error.h"
#include "engine/core/time.h"

namespace engine {

using json = nlohmann::json;

namespace {

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// "name(key=value,key=value),name2" → calls with their parameters, as text.
struct Call {
  std::string name;
  std::vector<std::pair<std::string, std::string>> params;
};

// "invertVector2(invertX=false),scale(factor=2)" gives two calls with one parameter each, and
// blank text gives none. Values stay text here, since their meaning depends on the caller.
// Malformed text throws with `where` in front.
std::vector<Call> ParseCalls(std::string_view text, const std::string& where) {
  std::vector<Call> calls;
  text = Trim(text);
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != ',' && text[end] != '(') ++end;
    Call call{std::string(Trim(text.substr(i, end - i))), {}};
    // Catches a doubled comma: in "a,,b" the second name starts and ends at the second comma.
    if (call.name.empty()) throw InputFormatError(where + ": empty name in \"" + std::string(text) + "\"");
    i = end;
    if (i < text.size() && text[i] == '(') {
      // The first ')' closes the list, so parentheses do not nest.
      const size_t close = text.find(')', i);
      if (close == std::string_view::npos)
        throw InputFormatError(where + ": missing ')' in \"" + std::string(text) + "\"");
      std::string_view inside = text.substr(i + 1, close - i - 1);
      size_t p = 0;
      // Empty parentheses skip the loop and give no parameters. The <= lets the blank item after a
      // last comma through, so "x=1," fails the '=' test below instead of passing silently.
      while (p <= inside.size() && !Trim(inside).empty()) {
        size_t comma = inside.find(',', p);
        if (comma == std::string_view::npos) comma = inside.size();
        std::string_view item = Trim(inside.substr(p, comma - p));
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
          throw InputFormatError(where + ": parameter \"" + std::string(item) + "\" of " + call.name +
                                 " needs name=value");
        call.params.emplace_back(std::string(Trim(item.substr(0, eq))), std::string(Trim(item.substr(eq + 1))));
        p = comma + 1;
        if (comma == inside.size()) break;
      }
      i = close + 1;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i < text.size() && text[i] != ',')
        throw InputFormatError(where + ": expected ',' after " + call.name + "(...) in \"" + std::string(text) + "\"");
    }
    calls.push_back(std::move(call));
    if (i < text.size()) ++i;  // the comma
    // After "a," the index stands at the end and the loop would stop, so the missing name has to
    // be caught here.
    if (i == text.size() && text.back() == ',')
      throw InputFormatError(where + ": trailing ',' in \"" + std::string(text) + "\"");
  }
  return calls;
}

// Flags and numbers share one float form, with true as 1 and false as 0.
float ParamValue(const std::string& text, const std::string& where) {
  if (SameText(text, "true")) return 1.0f;
  if (SameText(text, "false")) return 0.0f;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  // Empty text needs its own test, because strtof then stops at the terminator just as it does
  // after a full number. "1.5x" is refused because parsing stops at the x.
  if (text.empty() || *end != '\0' || !std::isfinite(v))
    throw InputFormatError(where + ": \"" + text + "\" is not a number");
  return v;
}

// One row for each processor: its name in assets, its kind, and the names and defaults of the
// parameters that fill a and b.
struct ProcessorKind {
  const char* name;
  InputProcessor::Kind kind;
  const char* paramA;  // null: takes no parameter
  float defaultA;
  const char* paramB;
  float defaultB;
};
// The defaults apply when a parameter is left out: invertVector2 alone flips both axes, and clamp
// alone has both bounds at 0.
constexpr ProcessorKind kProcessors[] = {
    {"normalizeVector2", InputProcessor::Kind::NormalizeVector2, nullptr, 0, nullptr, 0},
    {"invertVector2", InputProcessor::Kind::InvertVector2, "invertX", 1, "invertY", 1},
    {"scaleVector2", InputProcessor::Kind::ScaleVector2, "x", 1, "y", 1},
    {"stickDeadzone", InputProcessor::Kind::StickDeadzone, "min", 0.125f, "max", 0.925f},
    {"invert", InputProcessor::Kind::Invert, nullptr, 0, nullptr, 0},
    {"scale", InputProcessor::Kind::Scale, "factor", 1, nullptr, 0},
    {"clamp", InputProcessor::Kind::Clamp, "min", 0, "max", 0},
};

}  // namespace

// Keeps the order of the text, which is the order in which the processors are later applied. An
// unknown name or parameter throws.
std::vector<InputProcessor> ParseProcessors(std::string_view text, const std::string& where) {
  std::vector<InputProcessor> out;
  for (const Call& call : ParseCalls(text, where)) {
    const ProcessorKind* known = nullptr;
    for (const ProcessorKind& s : kProcessors)
      if (SameText(call.name, s.name)) known = &s;
    if (!known) throw InputFormatError(where + ": unknown processor \"" + call.name + "\"");
    // Starts from the defaults; the loop below overwrites those the text gives.
    InputProcessor p{known->kind, known->defaultA, known->defaultB};
    for (const auto& [key, value] : call.params) {
      if (known->paramA && SameText(key, known->paramA))
        p.a = ParamValue(value, where);
      else if (known->paramB && SameText(key, known->paramB))
        p.b = ParamValue(value, where);
      else
        throw InputFormatError(where + ": processor " + known->name + " has no parameter \"" + key + "\"");
    }
    out.push_back(p);
  }
  return out;
}

// Invert, Scale and Clamp work on x alone, where a button keeps its value, and pass y through.
glm::vec2 InputProcessor::Apply(glm::vec2 v) const {
  switch (kind) {
    case Kind::NormalizeVector2: {
      const float len = glm::length(v);
      // A zero vector has no direction, and dividing by its length would give NaN.
      return len > 0.0f ? v / len : v;
    }
    case Kind::InvertVector2: return {a != 0.0f ? -v.x : v.x, b != 0.0f ? -v.y : v.y};
    case Kind::ScaleVector2: return {v.x * a, v.y * b};
    case Kind::StickDeadzone: {
      const float len = glm::length(v);
      // The separate zero test matters when the minimum is 0, since the division by len below
      // would otherwise fail.
      if (len < a || len == 0.0f) return glm::vec2(0.0f);
      const float range = b - a;
      // With 0.125 and 0.925, a length of 0.525 becomes 0.4 / 0.8 = 0.5. If the maximum is not
      // above the minimum, anything that gets past the minimum has length 1.
      const float scaled = range > 0.0f ? std::min(1.0f, (len - a) / range) : 1.0f;
      return v / len * scaled;
    }
    case Kind::Invert: return {-v.x, v.y};
    case Kind::Scale: return {v.x * a, v.y};
    // The bounds are put in order first, because std::clamp is undefined when the low one exceeds
    // the high one.
    case Kind::Clamp: return {std::clamp(v.x, std::min(a, b), std::max(a, b)), v.y};
  }
  return v;
}

// ---------------------------------------------------------------------------------------------
// Masks

InputBinding InputBinding::MaskByGroup(std::string group) {
  // The other fields stay empty, which Matches reads as "do not care".
  InputBinding mask;
  mask.groups = std::move(group);
  return mask;
}

namespace {
// "Touch; Gamepad;" gives "Touch" and "Gamepad": pieces are trimmed and blank ones dropped. The
// views point into the argument, which must outlive them.
std::vector<std::string_view> SplitGroups(std::string_view groups) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= groups.size()) {
    size_t semi = groups.find(';', i);
    if (semi == std::string_view::npos) semi = groups.size();
    std::string_view g = Trim(groups.substr(i, semi - i));
    if (!g.empty()) out.push_back(g);
    i = semi + 1;
  }
  return out;
}
}  // namespace

// Here this object is the mask and b the binding under test. Every field set in the mask must
// agree, but for groups one in common is enough: "Touch" matches "Gamepad;touch". Ids are compared
// exactly, the rest without case. A mask with groups does not match a binding that has none.
bool InputBinding::Matches(const InputBinding& b) const {
  if (!path.empty() && !SameText(path, b.path)) return false;
  if (!action.empty() && !SameText(action, b.action)) return false;
  if (!id.empty() && id != b.id) return false;
  if (groups.empty()) return true;
  for (std::string_view mine : SplitGroups(groups))
    for (std::string_view theirs : SplitGroups(b.groups))
      if (SameText(mine, theirs)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Reading the asset

class AssetReader {
 public:
  // A reader serves one asset: the set of map names is not cleared between calls, so a second Read
  // would report repeated names.
  explicit AssetReader(std::string_view source) : source_(source) {}

  // Returns a complete asset or throws InputFormatError; the half-built asset is then freed by its
  // unique_ptr.
  std::unique_ptr<InputActionAsset> Read(std::string_view text) {
    json j;
    try {
      j = ParseJson(text);
    } catch (const JsonError& e) { throw InputFormatError(source_ + ": not valid JSON: " + e.what()); }
    if (!j.is_object()) Fail("", "expected an object with \"name\" and \"maps\"");
    std::unique_ptr<InputActionAsset> asset(new InputActionAsset());
    asset->name_ = String(j, "name", "", false);
    const json& maps = Array(j, "maps", "", true);
    for (size_t m = 0; m < maps.size(); ++m) ReadMap(*asset, maps[m], "maps[" + std::to_string(m) + "]");
    if (j.contains("controlSchemes")) {
      const json& schemes = Array(j, "controlSchemes", "", true);
      for (size_t s = 0; s < schemes.size(); ++s)
        asset->controlSchemes_.push_back(ReadScheme(schemes[s], "controlSchemes[" + std::to_string(s) + "]"));
    }
    // Builds the asset's flat action list in map order. The maps own the actions through
    // unique_ptr, so these raw pointers hold although the vectors have grown and moved.
    for (auto& map : asset->maps_)
      for (auto& action : map->actions_) asset->actions_.push_back(action.get());
    return asset;
  }

 private:
  // Builds messages such as "source: maps[0].actions[2].name: problem"; an empty `where` stands
  // for the top level.
  [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
    throw InputFormatError(source_ + ": " + (where.empty() ? "" : where + ": ") + problem);
  }

  std::string Key(const std::string& where, const char* key) const { return where.empty() ? key : where + "." + key; }
  std::string At(const std::string& where) const { return source_ + ": " + where; }  // for the shared parsers

  // A missing optional key gives an empty string, but a key that is present with another type
  // fails even when optional, and that includes null.
  std::string String(const json& o, const char* key, const std::string& where, bool required) const {
    if (!o.contains(key)) {
      if (required) Fail(where, std::string("missing \"") + key + "\"");
      return {};
    }
    if (!o[key].is_string()) Fail(Key(where, key), std::string("expected a string, found ") + o[key].type_name());
    return o[key].get<std::string>();
  }

  bool Bool(const json& o, const char* key, const std::string& where) const {
    if (!o.contains(key)) return false;
    if (!o[key].is_boolean()) Fail(Key(where, key), std::string("expected true or false, found ") + o[key].type_name());
    return o[key].get<bool>();
  }

  const json& Array(const json& o, const char* key, const std::string& where, bool required) const {
    // Static so that a missing array can be returned by reference. Otherwise the reference points
    // into the parsed document, which must outlive its use.
    static const json kEmpty = json::array();
    if (!o.contains(key)) {
      if (required) Fail(where, std::string("missing \"") + key + "\"");
      return kEmpty;
    }
    if (!o[key].is_array()) Fail(Key(where, key), std::string("expected an array, found ") + o[key].type_name());
    return o[key];
  }

  // Parsing comes first, so malformed text is reported as such; the first well-formed interaction
  // is then refused.
  void NoInteractions(const std::string& text, const std::string& where) const {
    for (const Call& c : ParseCalls(text, At(where)))
      Fail(where, "interaction \"" + c.name + "\" is not supported; leave \"interactions\" empty");
  }

  // Actions are read before bindings, whatever their order in the JSON, because ReadBinding checks
  // its action against the names collected here.
  void ReadMap(InputActionAsset& asset, const json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "expected an action map object");
    std::unique_ptr<InputActionMap> map(new InputActionMap());
    map->asset_ = &asset;
    map->name_ = String(j, "name", where, true);
    if (map->name_.empty()) Fail(Key(where, "name"), "an action map needs a name");
    // Names are folded, so "Player" and "player" clash, just as FindActionMap could not tell them
    // apart.
    if (!mapNames_.insert(Folded(map->name_)).second)
      Fail(Key(where, "name"), "a second action map named \"" + map->name_ + "\"");
    map->id_ = String(j, "id", where, false);
    // Starting fresh for each map allows two maps to have actions of the same name.
    actionNames_.clear();
    actionIds_.clear();
    const json& actions = Array(j, "actions", where, false);
    for (size_t a = 0; a < actions.size(); ++a)
      ReadAction(*map, actions[a], where + ".actions[" + std::to_string(a) + "]");
    const json& bindings = Array(j, "bindings", where, false);
    for (size_t b = 0; b < bindings.size(); ++b)
      ReadBinding(*map, bindings[b], where + ".bindings[" + std::to_string(b) + "]");
    asset.maps_.push_back(std::move(map));
  }

  void ReadAction(InputActionMap& map, const json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "expected an action object");
    std::unique_ptr<InputAction> action(new InputAction());
    action->map_ = &map;
    action->name_ = String(j, "name", where, true);
    if (action->name_.empty()) Fail(Key(where, "name"), "an action needs a name");
    // This also refuses a name equal to an earlier action's id, since a lookup accepts either and
    // would find the earlier action.
    if (HasAction(action->name_)) Fail(Key(where, "name"), "a second action named \"" + action->name_ + "\"");
    const std::string type = String(j, "type", where, true);
    // The type is matched with exact case, unlike names.
    if (type == "Value")
      action->type_ = InputActionType::Value;
    else if (type == "Button")
      action->type_ = InputActionType::Button;
    else if (type == "PassThrough")
      action->type_ = InputActionType::PassThrough;
    else
      Fail(Key(where, "type"), "\"" + type + "\" is not Value, Button or PassThrough");
    action->id_ = String(j, "id", where, false);
    action->expectedControlType_ = String(j, "expectedControlType", where, false);
    action->processors_ = String(j, "processors", where, false);
    // The parsed form is kept for Evaluate, so the text is not parsed again each frame.
    action->parsedProcessors_ = ParseProcessors(action->processors_, At(Key(where, "processors")));
    action->interactions_ = String(j, "interactions", where, false);
    NoInteractions(action->interactions_, Key(where, "interactions"));
    actionNames_.insert(Folded(action->name_));
    if (!action->id_.empty()) actionIds_.insert(action->id_);
    map.actions_.push_back(std::move(action));
  }

  // Checks a binding against the actions already read and against the binding before it, then
  // appends it. Order in the vector carries meaning: it is what ties parts to their composite.
  void ReadBinding(InputActionMap& map, const json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "expected a binding object");
    InputBinding b;
    b.name = String(j, "name", where, false);
    b.id = String(j, "id", where, false);
    b.path = String(j, "path", where, false);
    b.interactions = String(j, "interactions", where, false);
    b.processors = String(j, "processors", where, false);
    b.groups = String(j, "groups", where, false);
    b.action = String(j, "action", where, false);
    b.isComposite = Bool(j, "isComposite", where);
    b.isPartOfComposite = Bool(j, "isPartOfComposite", where);
    if (b.isComposite && b.isPartOfComposite) Fail(where, "a binding cannot be a composite and a part of one");
    // The result is dropped; parsing here makes bad text fail at load, and Rebind parses it again
    // for use.
    ParseProcessors(b.processors, At(Key(where, "processors")));
    NoInteractions(b.interactions, Key(where, "interactions"));
    // An empty action is accepted. Such a binding drives nothing, because Targets compares it with
    // names that cannot be empty.
    if (!b.action.empty() && !HasAction(b.action))
      Fail(Key(where, "action"), "no action \"" + b.action + "\" in map \"" + map.name_ + "\"");
    if (b.isComposite) {
      CompositeNormalizes(b.path, At(Key(where, "path")));  // checks the composite's name and mode
    } else if (b.isPartOfComposite) {
      // A part belongs to the nearest composite before it, so it may follow that composite or
      // another part, but not an ordinary binding.
      if (map.bindings_.empty() || !(map.bindings_.back().isComposite || map.bindings_.back().isPartOfComposite))
        Fail(where, "a composite part must follow its composite binding");
      if (PartIndex(b.name) < 0)
        Fail(Key(where, "name"), "\"" + b.name + "\" is not a 2DVector part (up, down, left, right)");
      CheckPath(b.path, Key(where, "path"));
    } else {
      CheckPath(b.path, Key(where, "path"));
    }
    map.bindings_.push_back(std::move(b));
  }

  // Checks the shape alone, not whether such a control exists; Rebind leaves out paths that find
  // nothing.
  void CheckPath(const std::string& path, const std::string& where) const {
    if (path.empty()) return;  // an unassigned binding
    // Requiring ">/" beyond index 1 refuses an empty layout: in "<>/x" it is found at 1.
    const bool layout = path.front() == '<' && path.find(">/") != std::string::npos && path.find(">/") > 1;
    const bool other = path.rfind("*/", 0) == 0 || (path.front() == '/' && path.size() > 1);
    if (!layout && !other) Fail(where, "\"" + path + "\" is not a control path like <Gamepad>/leftStick");
  }

  InputControlScheme ReadScheme(const json& j, const std::string& where) const {
    if (!j.is_object()) Fail(where, "expected a control scheme object");
    InputControlScheme s;
    s.name = String(j, "name", where, true);
    // A missing group falls back to the scheme's name, while one given as an empty string stays
    // empty.
    s.bindingGroup = j.contains("bindingGroup") ? String(j, "bindingGroup", where, false) : s.name;
    const json& devices = Array(j, "devices", where, false);
    for (size_t d = 0; d < devices.size(); ++d) {
      const std::string at = where + ".devices[" + std::to_string(d) + "]";
      if (!devices[d].is_object()) Fail(at, "expected a device requirement object");
      s.devices.push_back({String(devices[d], "devicePath", at, true), Bool(devices[d], "isOptional", at),
                           Bool(devices[d], "isOR", at)});
    }
    return s;
  }

  // Must fold the way SameText compares, or the duplicate checks here would disagree with the
  // lookups.
  static std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
  }

  // As InputActionMap::FindAction finds them, by name in any case or by id, among the actions
  // read so far in the map being read.
  bool HasAction(const std::string& nameOrId) const {
    return actionNames_.count(Folded(nameOrId)) || actionIds_.count(nameOrId);
  }

  std::string source_;
  // Names met so far, folded to lower case, so a long asset is read in n log n.
  std::set<std::string> mapNames_, actionNames_, actionIds_;

 public:
  // The result is the slot in a source's parts, and Evaluate relies on 0 up, 1 down, 2 left and 3
  // right. Reordering the names would swap directions.
  static int PartIndex(std::string_view name) {
    constexpr std::string_view kParts[] = {"up", "down", "left", "right"};
    for (int i = 0; i < 4; ++i)
      if (SameText(name, kParts[i])) return i;
    return -1;
  }

  // "2DVector" or "Dpad", with an optional mode: 0 analog, 1 digital normalised (the default),
  // 2 digital. Only mode 1 normalises diagonals.
  static bool CompositeNormalizes(const std::string& path, const std::string& where) {
    std::vector<Call> calls = ParseCalls(path, where);
    // Exactly one call is expected, so an empty path or two composites in one path are refused.
    if (calls.size() != 1 || !(SameText(calls[0].name, "2DVector") || SameText(calls[0].name, "Dpad")))
      throw InputFormatError(where + ": composite \"" + path + "\" is not supported (2DVector or Dpad)");
    // "2DVector" keeps this 1 and normalises; "2DVector(mode=2)" does not.
    float mode = 1.0f;
    for (const auto& [key, value] : calls[0].params) {
      if (!SameText(key, "mode"))
        throw InputFormatError(where + ": composite parameter \"" + key + "\" is not supported");
      mode = ParamValue(value, where);
      if (mode != 0.0f && mode != 1.0f && mode != 2.0f) throw InputFormatError(where + ": mode must be 0, 1 or 2");
    }
    return mode == 1.0f;
  }
};

std::unique_ptr<InputActionAsset> InputActionAsset::FromJson(std::string_view text, std::string_view source) {
  return AssetReader(source).Read(text);
}

std::unique_ptr<InputActionAsset> InputActionAsset::Load(const std::string& relativePath) {
  // An upper limit of 4 MiB, passed on to the file reader.
  constexpr size_t kMaxBytes = 4 * 1024 * 1024;
  std::string text, problem;
  // An empty problem text is reported as a missing file, any other as given.
  if (ReadWholeFile(Content::PathOf(relativePath), text, problem, kMaxBytes) != ReadStatus::Ok)
    throw InputFormatError("input asset '" + relativePath + "': cannot read " + Content::PathOf(relativePath) +
                           (problem.empty() ? ": no such file" : ": " + problem));
  return FromJson(text, "input asset '" + relativePath + "'");
}

// ---------------------------------------------------------------------------------------------
// Asset and maps

InputActionAsset::~InputActionAsset() = default;

bool InputActionAsset::Contains(const InputAction& action) const {
  // Compares addresses, so an action of the same name in another asset does not count.
  return std::find(actions_.begin(), actions_.end(), &action) != actions_.end();
}

InputActionMap* InputActionAsset::FindActionMap(std::string_view nameOrId, bool throwIfNotFound) const {
  for (auto& m : maps_)
    if (SameText(m->name(), nameOrId) || (!m->id().empty() && m->id() == nameOrId)) return m.get();
  if (throwIfNotFound)
    throw std::invalid_argument("Cannot find action map '" + std::string(nameOrId) + "' in actions '" + name_ + "'");
  return nullptr;
}

// "Player/Move" is split at the first slash and looks for "Move" in map "Player" alone. Without a
// slash the maps are tried in order and the first with such an action wins. The result is null, or
// an exception on request.
InputAction* InputActionAsset::FindAction(std::string_view path, bool throwIfNotFound) const {
  InputAction* found = nullptr;
  const size_t slash = path.find('/');
  if (slash != std::string_view::npos) {
    if (InputActionMap* map = FindActionMap(path.substr(0, slash))) found = map->FindAction(path.substr(slash + 1));
  } else {
    for (auto& m : maps_)
      if ((found = m->FindAction(path))) break;
  }
  if (!found && throwIfNotFound)
    throw std::invalid_argument("Cannot find action '" + std::string(path) + "' in actions '" + name_ + "'");
  return found;
}

void InputActionAsset::Enable() {
  for (InputAction* a : actions_) a->Enable();
}

void InputActionAsset::Disable() {
  for (InputAction* a : actions_) a->Disable();
}

// Takes effect at once for enabled actions; disabled ones are skipped because Enable resolves
// their bindings anyway. Passing no value removes the filter.
void InputActionAsset::set_bindingMask(std::optional<InputBinding> mask) {
  bindingMask_ = std::move(mask);
  for (InputAction* a : actions_)
    if (a->enabled()) a->Rebind();
}

// No value means every device, while an empty list leaves the actions without controls. The
// devices are not owned and must outlive their use here.
void InputActionAsset::set_devices(std::optional<std::vector<InputDevice*>> devices) {
  devices_ = std::move(devices);
  for (InputAction* a : actions_)
    if (a->enabled()) a->Rebind();
}

InputAction* InputActionMap::FindAction(std::string_view nameOrId, bool throwIfNotFound) const {
  for (auto& a : actions_)
    if (SameText(a->name(), nameOrId) || (!a->id().empty() && a->id() == nameOrId)) return a.get();
  if (throwIfNotFound)
    throw std::invalid_argument("Cannot find action '" + std::string(nameOrId) + "' in action map '" + name_ + "'");
  return nullptr;
}

void InputActionMap::Enable() {
  for (auto& a : actions_) a->Enable();
}

void InputActionMap::Disable() {
  for (auto& a : actions_) a->Disable();
}

// One enabled action is enough for the map to count as enabled.
bool InputActionMap::enabled() const {
  return std::any_of(actions_.begin(), actions_.end(), [](auto& a) { return a->enabled(); });
}

// ---------------------------------------------------------------------------------------------
// Actions

InputAction::~InputAction() {
  // A Fire or Disable still on the stack holds its own reference to the signals and learns from
  // this flag that the action is gone.
  signals_->alive = false;
  // InputSystem keeps a raw pointer to each enabled action, which must not outlive it.
  if (enabled_) InputSystem::Untrack(*this);
}

// The name matches in any case, the id exactly. The guard keeps an action without an id from
// claiming bindings that name no action.
bool InputAction::Targets(const InputBinding& b) const {
  return SameText(b.action, name_) || (!id_.empty() && b.action == id_);
}

// Lists this action's bindings in map order, each composite followed by its parts. The pointers go
// into the map's own vector and hold as long as that is unchanged.
std::vector<const InputBinding*> InputAction::bindings() const {
  std::vector<const InputBinding*> out;
  const auto& all = map_->bindings();
  for (size_t i = 0; i < all.size(); ++i) {
    // Parts belong to the action of their composite.
    if (all[i].isPartOfComposite) continue;
    if (!Targets(all[i])) continue;
    out.push_back(&all[i]);
    // Runs ahead over the parts without moving i; the outer loop then skips them.
    for (size_t p = i + 1; all[i].isComposite && p < all.size() && all[p].isPartOfComposite; ++p)
      out.push_back(&all[p]);
  }
  return out;
}

std::vector<const InputControl*> InputAction::controls() const {
  std::vector<const InputControl*> out;
  for (const Source& s : sources_) {
    if (s.control) out.push_back(s.control);
    // Parts that found no control are null and are left out.
    for (const InputControl* part : s.parts)
      if (part) out.push_back(part);
  }
  return out;
}

// Rebuilds the list of sources from the map's bindings, the asset's mask and its device list.
// Value and phase are left alone, so the next Update sees the change as ordinary input and fires
// events from it.
void InputAction::Rebind() {
  sources_.clear();
  const InputActionAsset& asset = map_->asset();
  const auto& mask = asset.bindingMask();
  const std::vector<InputDevice*>* only = asset.devices() ? &*asset.devices() : nullptr;
  const auto& all = map_->bindings();
  for (size_t i = 0; i < all.size(); ++i) {
    const InputBinding& b = all[i];
    if (b.isPartOfComposite || !Targets(b)) continue;
    Source s;
    s.processors = ParseProcessors(b.processors, "binding processors");  // checked when the asset was read
    if (!b.isComposite) {
      // For a composite the mask is tested on its parts further down, not on the composite binding
      // itself.
      if (mask && !mask->Matches(b)) continue;
      s.control = InputSystem::FindControl(b.path, only);
      // A source without a control is not kept, so Evaluate can read s.control without a test.
      if (s.control) sources_.push_back(std::move(s));
      continue;
    }
    s.composite = true;
    s.normalize = AssetReader::CompositeNormalizes(b.path, "composite path");
    bool any = false;
    for (size_t p = i + 1; p < all.size() && all[p].isPartOfComposite; ++p) {
      if (mask && !mask->Matches(all[p])) continue;
      const int index = AssetReader::PartIndex(all[p].name);
      if (index < 0) continue;
      s.parts[index] = InputSystem::FindControl(all[p].path, only);
      // One bound part is enough to keep the composite; parts that are missing read as 0.
      any = any || s.parts[index];
    }
    if (any) sources_.push_back(std::move(s));
  }
}

// Reads every source and keeps the longest result instead of a sum, so two devices held together
// do not add up. On a tie the earlier binding wins.
glm::vec2 InputAction::Evaluate() const {
  glm::vec2 best(0.0f);
  for (const Source& s : sources_) {
    glm::vec2 v(0.0f);
    if (s.composite) {
      auto on = [&](int part) { return s.parts[part] ? s.parts[part]->value.x : 0.0f; };
      // Right minus left and up minus down. With up and right held this gives (1, 1), normalised
      // to about (0.71, 0.71).
      v = {on(3) - on(2), on(0) - on(1)};
      if (s.normalize && (v.x != 0.0f || v.y != 0.0f)) v = glm::normalize(v);
    } else {
      v = s.control->value;
    }
    // A binding's own processors run before the comparison and so affect which source wins.
    for (const InputProcessor& p : s.processors) v = p.Apply(v);
    if (glm::dot(v, v) > glm::dot(best, best)) best = v;
  }
  // The action's processors run once, on the winner, and also when every source is at rest.
  for (const InputProcessor& p : parsedProcessors_) best = p.Apply(best);
  return best;
}

// A declared control type decides by itself. Without one, the answer comes from the bound sources,
// so it can change with a rebind and is false before the first Enable.
bool InputAction::IsVector() const {
  const std::string& t = expectedControlType_;
  if (SameText(t, "Vector2") || SameText(t, "Stick") || SameText(t, "Dpad")) return true;
  if (!t.empty()) return false;
  return std::any_of(sources_.begin(), sources_.end(), [](const Source& s) {
    return s.composite || (s.control && s.control->kind == ControlKind::Stick);
  });
}

// Fires nothing itself: a control already held triggers events at the next update. An action that
// is already enabled keeps its phase and value.
void InputAction::Enable() {
  if (enabled_) return;
  enabled_ = true;
  phase_ = InputActionPhase::Waiting;
  value_ = glm::vec2(0.0f);
  // Sources are resolved before tracking, so the first Update finds them ready.
  Rebind();
  InputSystem::Track(*this);
}

// An action in progress gets a canceled event with a zero value; a waiting one is disabled
// silently. A PassThrough action stays in the performed phase after its first change, so it is
// canceled here too.
void InputAction::Disable() {
  if (!enabled_) return;
  const bool active = phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed;
  // Cleared before the event, so that a listener calling Enable is not turned away as already
  // enabled.
  enabled_ = false;
  InputSystem::Untrack(*this);
  value_ = glm::vec2(0.0f);
  if (active) {
    // Keeps the signals alive past the action's own destruction, so the flag can still be read
    // after the event.
    std::shared_ptr<Signals> keep = signals_;
    Fire(&Signals::canceled, InputActionPhase::Canceled, Time::unscaledTime());
    if (!keep->alive) return;  // a listener destroyed the asset
  }
  if (!enabled_) phase_ = InputActionPhase::Disabled;  // unless a listener enabled it again
}

// Sets the phase, calls the listeners and reports whether the action still exists and is enabled.
// After false the caller must not touch members, since the object may be gone.
bool InputAction::Fire(Signal signal, InputActionPhase phase, double time) {
  // Without this reference, a listener that destroys the action would free the signal while it is
  // being invoked.
  std::shared_ptr<Signals> keep = signals_;
  phase_ = phase;
  CallbackContext context{this, phase, value_, time};
  ((*keep).*signal).Invoke(context);
  // The order matters: enabled_ is a member and may be read only once the action is known to be
  // alive.
  return keep->alive && enabled_;
}

// Compares the new value with the phase left by earlier frames to decide which events to fire.
// Each type has its own rules, and value_ is set before an event so that listeners read the new
// one.
void InputAction::Update(double time) {
  const glm::vec2 v = Evaluate();
  const float strength = glm::length(v);
  const bool actuated = strength > 0.0f;
  const bool active = phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed;
  switch (type_) {
    case InputActionType::Value:
      // Moving a resting stick to (0.5, 0) fires started and performed in one frame, (0.8, 0)
      // fires performed, holding still fires nothing, and returning to zero fires canceled.
      if (!active && actuated) {
        value_ = v;
        if (Fire(&Signals::started, InputActionPhase::Started, time))
          Fire(&Signals::performed, InputActionPhase::Performed, time);
      } else if (active && actuated && v != value_) {
        value_ = v;
        Fire(&Signals::performed, InputActionPhase::Performed, time);
      } else if (active && !actuated) {
        value_ = v;
        // Set only if the action survived and is still enabled; otherwise this would overwrite the
        // Disabled phase or write to a destroyed object.
        if (Fire(&Signals::canceled, InputActionPhase::Canceled, time)) phase_ = InputActionPhase::Waiting;
      }
      break;
    case InputActionType::Button: {
      // Strengths of 0.3, 0.6, 0.2 and 0 on successive frames give started, performed, nothing and
      // canceled. Falling below the press point does not release the button; reaching zero does.
      constexpr float kPressPoint = 0.5f;
      value_ = v;
      if (!active && actuated) {
        if (Fire(&Signals::started, InputActionPhase::Started, time) && strength >= kPressPoint)
          Fire(&Signals::performed, InputActionPhase::Performed, time);
      } else if (phase_ == InputActionPhase::Started && strength >= kPressPoint) {
        Fire(&Signals::performed, InputActionPhase::Performed, time);
      } else if (active && !actuated) {
        if (Fire(&Signals::canceled, InputActionPhase::Canceled, time)) phase_ = InputActionPhase::Waiting;
      }
      break;
    }
    case InputActionType::PassThrough:
      // Every change fires performed, including the return to zero; started and canceled are not
      // fired from here.
      if (v != value_) {
        value_ = v;
        Fire(&Signals::performed, InputActionPhase::Performed, time);
      }
      break;
  }
}

template <>
glm::vec2 InputAction::ReadValue<glm::vec2>() const {
  const std::string& t = expectedControlType_;
  // Types declared as a single number are refused here. An action without a declared type can be
  // read as a vector, whatever it is bound to.
  if (SameText(t, "Button") || SameText(t, "Axis") || SameText(t, "Key"))
    throw std::logic_error("Cannot read a Vector2 from action '" + name_ + "': it expects a " + t +
                           "; read it as float");
  return enabled_ ? value_ : glm::vec2(0.0f);
}

template <>
float InputAction::ReadValue<float>() const {
  // Stricter than the vector read for undeclared types: a bound stick or composite is enough to
  // refuse.
  if (IsVector())
    throw std::logic_error("Cannot read a float from action '" + name_ +
                           "': its controls give a Vector2; read it as glm::vec2");
  // A single-number control keeps its value in x; a disabled action reads 0.
  return enabled_ ? value_.x : 0.0f;
}

}  // namespace engine
