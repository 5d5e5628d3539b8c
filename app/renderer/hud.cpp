/*
 * Keeps recent log entries and draws the developer windows and in-scene texts with Dear ImGui. Log
 * writers push into the ring under its mutex, and the log tab draws from a copy taken once a
 * frame. HudState carries what must outlast a frame: the selected object, the log count last
 * drawn, the pending scene error and whether the panel is open. The windows are rebuilt from the
 * live world on each call, so selection is held as an id and looked up again. Each ImGui Begin,
 * BeginChild or style push has to be matched on every path, early returns included.
 */
#include "app/renderer/hud.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <typeindex>

#include <imgui.h>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/flow/debug_console.h"
#include "platform/device.h"

namespace hushwing::renderer {

// Adds the entry and drops the oldest once the ring is over capacity. The total keeps counting
// regardless: with room for 400, the 401st write leaves 400 entries and a total of 401.
void LogRing::Write(const engine::LogEntry& entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(entry);
  if (entries_.size() > capacity_) entries_.pop_front();
  ++total_;
}

// Returns a copy made under the lock, so the panel can format and draw lines without holding up
// threads that are logging.
std::vector<engine::LogEntry> LogRing::Snapshot() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

size_t LogRing::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

namespace {

constexpr ImGuiWindowFlags kOverlayFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;

// Texts placed in the scene (floating reward numbers), drawn where they stand, behind the game's UI,
// ringed in dark so they read over any floor.
void DrawWorldTexts(const Camera& camera, ImFont* font) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  const glm::vec2 viewport(size.x, size.y);
  // The aspect ratio falls back to 1 when the display has no height, which avoids a division by
  // zero.
  const glm::mat4 viewProjection = camera.projection(size.y > 0 ? size.x / size.y : 1.0f) * camera.view();
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  // Text is 3% of the display height but at least 18 px: 1080 gives 32.4 px, and anything up to
  // 600 gives 18.
  const float px = std::max(18.0f, size.y * 0.03f);
  // Drawn every frame: walked in place, and only a text with markup is copied to strip it.
  static std::string stripped;
  engine::World::Get().ForEachObjectOfType<engine::TextMesh>([&](const engine::TextMesh& t) {
    if (!t.isActiveAndEnabled() || t.text.empty()) return;
    const std::optional<glm::vec2> at = WorldToScreen(t.transform().position(), viewProjection, viewport);
    if (!at) return;
    // Both branches are lvalues, so the reference binds without copying plain text. The stripped
    // buffer is overwritten by the next marked-up text, so `text` must not be kept beyond this
    // callback.
    const std::string& text = t.text.find('<') == std::string::npos ? t.text : (stripped = engine::StripMarkup(t.text));
    const ImVec2 extent = font->CalcTextSizeA(px, FLT_MAX, 0.0f, text.c_str());
    // Centres the text on its point, rounded to whole pixels so that the glyphs don't land between
    // them.
    const ImVec2 p(std::round(at->x - extent.x * 0.5f), std::round(at->y - extent.y * 0.5f));
    const glm::vec4 c = t.color;
    const float o = std::max(1.0f, px * 0.07f);
    // The dark ring is the same text drawn four times, shifted by `o` to each side, before the
    // coloured copy goes on top. Its alpha is scaled by the text's own, so both fade out together.
    for (const ImVec2 d : {ImVec2(-o, 0), ImVec2(o, 0), ImVec2(0, -o), ImVec2(0, o)})
      draw->AddText(font, px, ImVec2(p.x + d.x, p.y + d.y), IM_COL32(20, 16, 30, int(220 * c.w)), text.c_str());
    draw->AddText(font, px, p, ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w)), text.c_str());
  });
}

void DrawStatus(const HudState& state) {
  using engine::Time;
  ImGui::SetNextWindowPos(ImVec2(10, 10));
  ImGui::SetNextWindowBgAlpha(0.55f);
  if (ImGui::Begin("##status", nullptr, kOverlayFlags)) {
    const engine::Scene scene = engine::SceneManager::GetActiveScene();
    ImGui::Text("Scene  %s  (#%d)", scene.IsValid() ? scene.name.c_str() : "none", scene.buildIndex);
    ImGui::Text("Time   %.1f s   frame %d   %.0f FPS", double(Time::time()), Time::frameCount(),
                double(ImGui::GetIO().Framerate));
    if (Time::timeScale() == 0.0f)
      ImGui::TextColored(ImVec4(1, 0.8f, 0.3f, 1), "paused (time scale 0)");
    else if (Time::timeScale() != 1.0f)
      ImGui::Text("time scale %.2f", double(Time::timeScale()));
    if (glm::length(state.stick) > 0.0f)
      ImGui::Text("stick  %+.2f %+.2f", double(state.stick.x), double(state.stick.y));
  }
  // ImGui wants End after every Begin, even one that returned false, so this stays outside the
  // block.
  ImGui::End();
}

ImVec4 LogColor(engine::LogType type) {
  switch (type) {
    case engine::LogType::Warning: return ImVec4(1.0f, 0.85f, 0.35f, 1.0f);
    case engine::LogType::Error:
    case engine::LogType::Exception: return ImVec4(1.0f, 0.45f, 0.4f, 1.0f);
    case engine::LogType::Log: break;
  }
  return ImVec4(0.85f, 0.87f, 0.9f, 1.0f);
}

void DrawLog(HudState& state, const LogRing& log) {
  // The total is read before the snapshot. A line that arrives between the two is drawn now and
  // still counts as new next frame; in the other order it would be recorded as seen without having
  // been drawn.
  const size_t total = log.total();
  ImGui::BeginChild("##log", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  for (const engine::LogEntry& e : log.Snapshot()) {
    std::string line = engine::StripMarkup(e.message);
    if (!e.context.empty()) line += "   [" + e.context + "]";
    ImGui::PushStyleColor(ImGuiCol_Text, LogColor(e.type));
    // Drawn unformatted, so a percent sign in a message is not taken for a format specifier.
    ImGui::TextUnformatted(line.c_str());
    ImGui::PopStyleColor();
  }
  // Follow new lines unless the reader has scrolled up.
  if (total != state.logSeen && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4.0f) ImGui::SetScrollHereY(1.0f);
  state.logSeen = total;
  ImGui::EndChild();
}

// Draws one node and, if it is open, recurses into its children. A click stores the object's id,
// which DrawInspector resolves later in the same frame.
void DrawTree(HudState& state, engine::GameObject& object) {
  const auto& children = object.transform().children();
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (object.id() == state.selected) flags |= ImGuiTreeNodeFlags_Selected;
  if (!object.activeInHierarchy())
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // The object's index serves as the ImGui id, so siblings with the same name keep separate open
  // states.
  const bool open =
      ImGui::TreeNodeEx(reinterpret_cast<void*>(uintptr_t(object.id().index)), flags, "%s", object.name().c_str());
  if (!object.activeInHierarchy()) ImGui::PopStyleColor();
  // IsItemClicked refers to the last item submitted, so this has to come before the children are
  // drawn.
  if (ImGui::IsItemClicked()) state.selected = object.id();
  // A closed node pushed nothing on ImGui's tree stack, so it must leave without reaching TreePop.
  if (!open) return;
  for (engine::Transform* child : children) DrawTree(state, child->gameObject());
  ImGui::TreePop();
}

// A field value as short JSON: floats with a few digits instead of their full double expansion.
std::string Compact(const nlohmann::json& j) {
  if (j.is_number_float()) {
    char text[32];
    // Four significant digits: a float 0.1 widened to double prints as 0.1, and 1234.5678 prints
    // as 1235.
    std::snprintf(text, sizeof text, "%.4g", j.get<double>());
    return text;
  }
  if (j.is_array() || j.is_object()) {
    std::string out(1, j.is_array() ? '[' : '{');
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      // The key goes through dump() to get its quotes and escapes.
      if (j.is_object()) out += nlohmann::json(it.key()).dump() + ": ";
      out += Compact(*it);
    }
    return out + (j.is_array() ? ']' : '}');
  }
  return j.dump();
}

void DrawFields(const engine::Component& component) {
  const engine::ComponentType* type = engine::Registry::Get().Find(std::type_index(typeid(component)));
  // A component type the registry doesn't know shows its header in the inspector and no fields.
  if (!type) return;
  for (const engine::FieldInfo* field : type->AllFields()) {
    std::string value;
    // Caught per field, so one value that can't be written out leaves the others readable. This
    // also covers dump(), which throws on text that is not valid UTF-8.
    try {
      value = Compact(field->write(component));
    } catch (const std::exception& e) { value = std::string("(unreadable: ") + e.what() + ")"; }
    // Long values are cut to exactly 120 characters: 117 of their own plus the three dots.
    if (value.size() > 120) value = value.substr(0, 117) + "...";
    ImGui::BulletText("%s: %s", field->name.c_str(), value.c_str());
  }
}

void DrawInspector(HudState& state) {
  // The id is resolved on each draw. When it no longer leads to a game object, the cast gives null
  // and the prompt is shown instead.
  auto* object = dynamic_cast<engine::GameObject*>(engine::Object::Find(state.selected));
  if (!object) {
    ImGui::TextDisabled("Select an object above.");
    return;
  }
  engine::Transform& t = object->transform();
  const glm::vec3 p = t.position(), r = t.eulerAngles(), s = t.lossyScale();
  ImGui::Text("%s", object->name().c_str());
  ImGui::Text("tag %s   layer %d %s   %s", object->tag().c_str(), object->layer(),
              engine::LayerMask::LayerToName(object->layer()).c_str(),
              object->activeInHierarchy() ? "active" : "inactive");
  ImGui::Text("position %.2f %.2f %.2f", double(p.x), double(p.y), double(p.z));
  ImGui::Text("rotation %.1f %.1f %.1f   scale %.2f %.2f %.2f", double(r.x), double(r.y), double(r.z), double(s.x),
              double(s.y), double(s.z));
  for (const auto& component : object->components()) {
    const std::string title = std::string(component->typeName()) + (component->enabled() ? "" : " (disabled)");
    // Two components of one type have the same title, so the pointer is pushed as an id to keep
    // their headers apart.
    ImGui::PushID(component.get());
    if (ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) DrawFields(*component);
    ImGui::PopID();
  }
}

void DrawObjects(HudState& state) {
  ImGui::BeginChild("##tree", ImVec2(0, ImGui::GetContentRegionAvail().y * 0.5f), true);
  // Lists the roots alone, since DrawTree reaches the rest through their children. Null slots and
  // assets are skipped.
  for (engine::GameObject* object : engine::World::Get().objects())
    if (object && !object->transform().parent() && !object->isAsset()) DrawTree(state, *object);
  ImGui::EndChild();
  ImGui::BeginChild("##inspector", ImVec2(0, 0), true);
  DrawInspector(state);
  ImGui::EndChild();
}

// What the simulated analytics and attribution services received, newest last.
void DrawEvents() {
  platform::Device& device = platform::Device::Current();
  ImGui::BeginChild("##events", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  for (const auto& [service, calls] : {std::pair{"analytics", &device.backendAnalytics().calls()},
                                       std::pair{"attribution", &device.attribution().calls()}}) {
    ImGui::TextDisabled("%s", service);
    // The subtraction in the loop below is guarded because size_t would wrap: 250 entries start at
    // index 150, while 40 start at 0.
    const std::vector<std::string> entries = calls->entries();
    // The last hundred are enough to follow a level; the recorder keeps the rest.
    for (size_t i = entries.size() > 100 ? entries.size() - 100 : 0; i < entries.size(); ++i)
      ImGui::TextUnformatted(entries[i].c_str());
  }
  ImGui::EndChild();
}

// The game's own debug console, shown while a scene has it switched on.
void DrawConsole() {
  for (const hushwing::flow::DebugConsole* console :
       engine::World::Get().FindObjectsOfType<hushwing::flow::DebugConsole>()) {
    if (!console->isActiveAndEnabled()) continue;
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    // Placed on first use, after which the window can be moved; with NoSavedSettings the layout is
    // not kept for the next run.
    ImGui::SetNextWindowPos(ImVec2(8, size.y * 0.55f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(size.x - 16, size.y * 0.3f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.75f);
    if (ImGui::Begin("Console", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
      for (const engine::LogEntry& e : console->lines()) {
        ImGui::PushStyleColor(ImGuiCol_Text, LogColor(e.type));
        ImGui::TextWrapped("%s", engine::StripMarkup(e.message).c_str());
        ImGui::PopStyleColor();
      }
      // Keeps following the newest line while the view is within 4 px of the bottom, and leaves it
      // alone once scrolled up.
      if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4.0f) ImGui::SetScrollHereY(1.0f);
    }
    ImGui::End();
    // Stops after the first active console, so a second one is not drawn.
    return;
  }
}

void DrawDebugPanel(HudState& state, const LogRing& log) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  // The pivot (1, 0) anchors the window by its top right corner, 10 px in from the display's edge.
  ImGui::SetNextWindowPos(ImVec2(size.x - 10, 10), ImGuiCond_FirstUseEver, ImVec2(1, 0));
  ImGui::SetNextWindowSize(ImVec2(420, size.y - 20), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.85f);
  // The close button clears state.debugPanel, which makes DrawHud skip the panel from the next
  // frame. Begin returns false when the window is collapsed, and End is still due then.
  if (!ImGui::Begin("Debug (F1)", &state.debugPanel, ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::End();
    return;
  }
  ImGui::TextDisabled("move: WASD / arrows, drag with the mouse, or a controller's left stick");
  ImGui::TextDisabled("menus: arrows / Tab, Enter, Esc; gamepad d-pad or stick, A, B");
  ImGui::TextDisabled("wheel: zoom   F12: screenshot   F1: close this panel");
  if (ImGui::BeginTabBar("##tabs")) {
    if (ImGui::BeginTabItem("Objects")) {
      DrawObjects(state);
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Log")) {
      DrawLog(state, log);
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Events")) {
      DrawEvents();
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  ImGui::End();
}

void DrawSceneError(HudState& state) {
  if (state.sceneError.empty()) return;
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // A height of 0 lets ImGui fit the window to the wrapped message.
  ImGui::SetNextWindowSize(ImVec2(screen.x * 0.9f, 0.0f));
  if (ImGui::Begin("A scene failed to load", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    ImGui::PushStyleColor(ImGuiCol_Text, LogColor(engine::LogType::Error));
    ImGui::TextWrapped("%s", state.sceneError.c_str());
    ImGui::PopStyleColor();
    // Clearing the text is what closes the window, as an empty error returns at the top.
    if (ImGui::Button("Dismiss")) state.sceneError.clear();
  }
  ImGui::End();
}
}  // namespace

void DrawWorldLabels(const Camera& camera, ImFont* font) { DrawWorldTexts(camera, font); }

// The console and the scene error come before the panel check, so they show even while the debug
// panel is closed.
void DrawHud(HudState& state, const LogRing& log) {
  DrawConsole();
  DrawSceneError(state);
  if (!state.debugPanel) return;
  DrawStatus(state);
  DrawDebugPanel(state, log);
}

}  // namespace hushwing::renderer
