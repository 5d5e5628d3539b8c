/*
 * Redraws the overlay every frame straight from the live world; HudState carries over what must
 * last, such as the selection, the images known as bars and the queued clicks. DrawHud first puts
 * the scene's texts on the background, then the status box, whose right edge tells where canvas
 * windows may begin. One Flow is passed through all the canvases so that each window is placed
 * after the last, and the ads and the debug panel follow. A button press only queues a closure in
 * state.pending. LogRing locks around each access because its writers may be on other threads.
 */
#include "app/desktop_hud.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <typeindex>

#include <imgui.h>

#include "app/desktop_ads.h"
#include "app/desktop_widgets.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace hushwing::desktop {

void LogRing::Write(const engine::LogEntry& entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(entry);
  // One entry came in, so dropping one restores the limit: with a capacity of 400, the 401st write
  // pushes out the oldest. The total still rises, which reveals new lines while the size stays at
  // 400.
  if (entries_.size() > capacity_) entries_.pop_front();
  ++total_;
}

// Hands out a copy, so DrawLog can format and draw without the lock and writers wait no longer
// than the copying takes.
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

// The generation fills the upper 32 bits, so two ids with the same index but different generations
// get different keys: generation 1, index 5 gives 4294967301.
uint64_t Key(engine::ObjectId id) { return (uint64_t(id.generation) << 32) | id.index; }

// Dark texts would vanish on the overlay's dark windows; they are shown light instead.
ImVec4 Readable(glm::vec4 c) {
  // Green weighs most and blue least: pure blue comes to 0.0722 and is replaced by the style's
  // text colour, while pure green at 0.7152 is kept. A kept colour gets an alpha of at least 0.6,
  // so faded text stays legible.
  const float luminance = 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
  if (luminance < 0.35f) return ImGui::GetStyleColorVec4(ImGuiCol_Text);
  return ImVec4(c.x, c.y, c.z, std::max(c.w, 0.6f));
}

void DrawButton(HudState& state, const Widget& w) {
  if (!w.pressable) ImGui::BeginDisabled();
  // ImGui hides what follows "##" but still hashes it into the widget's id, so two buttons with
  // the same caption stay separate. The queued closure must not hold w, whose list is gone once
  // DrawCanvas returns; it keeps a Ref made from the id.
  const std::string label = (w.label.empty() ? std::string("(button)") : w.label) + "##" + std::to_string(Key(w.id));
  if (ImGui::Button(label.c_str(), ImVec2(std::max(140.0f, ImGui::CalcTextSize(w.label.c_str()).x + 24.0f), 0))) {
    // Pressed at the start of the next frame, if it still takes clicks then.
    state.pending.push_back(
        [ref = engine::Ref<engine::Button>(dynamic_cast<engine::Button*>(engine::Object::Find(w.id)))] {
          if (ref && Pressable(*ref)) ref->Click();
        });
  }
  if (!w.pressable) ImGui::EndDisabled();
  // ImGui reports a disabled item as not hovered unless this flag is given, and without it the
  // tooltip could not appear.
  if (!w.pressable && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("not clickable: not interactable, or its input receiver is switched off");
}

// An image's fill in its own colour; a slider's position in the overlay's accent colour.
void DrawBar(const Widget& w) {
  // Decided once for both the push and the pop, which must match or the colour would leak into
  // later widgets. PlotHistogram is the colour ImGui fills progress bars with.
  const bool tinted = w.kind == Widget::Kind::Image;
  if (tinted) ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ImVec4(w.color.x, w.color.y, w.color.z, 1.0f));
  ImGui::ProgressBar(w.value, ImVec2(260, 0), w.label.c_str());
  if (tinted) ImGui::PopStyleColor();
}

bool Numeric(const std::string& text) {
  if (text.empty()) return false;
  // Accepts "x2", "12:30" and "+50%" as well as plain digits. The test for a zero character is
  // needed because strchr would find the string's own terminator and call it a match.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c && std::strchr(" +-.,:/%x", c)); });
}

void DrawWidget(HudState& state, const Widget& w) {
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 12.0f * float(w.depth));
  switch (w.kind) {
    case Widget::Kind::Text:
      if (Numeric(w.label)) {  // a bare counter ("0", "1/3") says more with its object's name
        ImGui::TextDisabled("%s", w.name.c_str());
        ImGui::SameLine();
      }
      ImGui::PushStyleColor(ImGuiCol_Text, Readable(w.color));
      // Drawn unformatted because a label may contain a percent sign, which ImGui::Text would read
      // as a format.
      ImGui::TextUnformatted(w.label.c_str());
      ImGui::PopStyleColor();
      break;
    case Widget::Kind::Button: DrawButton(state, w); break;
    case Widget::Kind::Image:
    case Widget::Kind::Slider: DrawBar(w); break;
  }
}

// Full images are backgrounds and pictures, left out; an image once seen partly filled is a bar.
bool Shown(HudState& state, const Widget& w) {
  if (w.kind == Widget::Kind::Text) return !w.label.empty();
  if (w.kind != Widget::Kind::Image) return true;
  // Filtering has a side effect: an image at 0.4 is remembered here, so it stays listed after it
  // reaches 1.0 instead of vanishing when full. Its id is added just once, as a known one is not
  // pushed again.
  const bool known = std::find(state.bars.begin(), state.bars.end(), w.id) != state.bars.end();
  if (!known && w.value < 1.0f) state.bars.push_back(w.id);
  return known || w.value < 1.0f;
}

// Places canvas windows side by side along the top, in sorting order, wrapping into new rows,
// so that panels shown together never cover each other or the hero in the middle of the view.
struct Flow {
  float left, right, x, y, rowHeight = 0.0f;

  ImVec2 Place(ImVec2 size) {
    // Wraps only when something already stands in the row, so a window wider than the whole row
    // stays at the left edge instead of skipping rows. With left 10 and right 990, a 600 wide
    // window at 10 moves x to 618; a 400 wide one would end at 1018, so it starts the next row,
    // below the tallest window of this one.
    if (x + size.x > right && x > left) {
      x = left;
      y += rowHeight + 8.0f;
      rowHeight = 0.0f;
    }
    const ImVec2 at(x, y);
    x += size.x + 8.0f;
    rowHeight = std::max(rowHeight, size.y);
    return at;
  }
};

void DrawCanvas(HudState& state, const engine::Canvas& canvas, Flow& flow) {
  std::vector<Widget> widgets = CollectWidgets(canvas);
  // Filtered before the empty test, so a canvas with nothing but full images opens no window.
  std::erase_if(widgets, [&](const Widget& w) { return !Shown(state, w); });
  if (widgets.empty()) return;
  // Named by its path, so the same canvas in a reloaded scene reuses its window.
  std::string path = canvas.gameObject().name();
  for (const engine::Transform* t = canvas.transform().parent(); t; t = t->parent())
    path = t->gameObject().name() + "/" + path;
  const std::string title = canvas.gameObject().name() + "##canvas/" + path;
  ImGui::SetNextWindowBgAlpha(0.8f);
  // The minimum width leaves room for the title above narrow rows; the true argument measures just
  // the part before "##".
  ImGui::SetNextWindowSizeConstraints(ImVec2(ImGui::CalcTextSize(title.c_str(), nullptr, true).x + 40.0f, 0.0f),
                                      ImVec2(FLT_MAX, FLT_MAX));
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove;
  if (ImGui::Begin(title.c_str(), nullptr, kFlags)) {
    // The size is last frame's (auto-resized), which is what the flow needs.
    ImGui::SetWindowPos(flow.Place(ImGui::GetWindowSize()));
    for (const Widget& w : widgets) DrawWidget(state, w);
  }
  // ImGui needs End after every Begin, even one that returned false, so this stays outside the
  // condition.
  ImGui::End();
}

// Texts placed in the scene, drawn where they stand, behind every overlay window.
void DrawWorldTexts(const Camera& camera) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  const glm::vec2 viewport(size.x, size.y);
  // A window with no height would divide by zero, so the aspect ratio falls back to 1.
  const glm::mat4 viewProjection = camera.projection(size.y > 0 ? size.x / size.y : 1.0f) * camera.view();
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  for (const engine::TextMesh* t : engine::World::Get().FindObjectsOfType<engine::TextMesh>()) {
    if (!t->isActiveAndEnabled() || t->text.empty()) continue;
    const std::optional<glm::vec2> at = WorldToScreen(t->transform().position(), viewProjection, viewport);
    if (!at) continue;
    const std::string text = engine::StripMarkup(t->text);
    const ImVec2 extent = ImGui::CalcTextSize(text.c_str());
    const glm::vec4 c = t->color;
    // Centres the text on its point: an 80 by 20 text at (400, 300) starts at (360, 290).
    draw->AddText(ImVec2(at->x - extent.x * 0.5f, at->y - extent.y * 0.5f),
                  ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w)), text.c_str());
  }
}

// Returns the right edge of the status box, where the canvas windows may begin.
float DrawStatus(const HudState& state) {
  using engine::Time;
  // Kept as the result when Begin returns false and the box has no size to report.
  float right = 10.0f;
  ImGui::SetNextWindowPos(ImVec2(10, 10));
  ImGui::SetNextWindowBgAlpha(0.55f);
  if (ImGui::Begin("##status", nullptr, kOverlayFlags)) {
    right = ImGui::GetWindowPos().x + ImGui::GetWindowSize().x;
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
    if (!state.debugPanel) ImGui::TextDisabled("F1: keys and debug panel");
  }
  ImGui::End();
  return right;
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
  // Read before the snapshot on purpose. A line arriving between the two is drawn now and still
  // counts as new next frame; the other way round it could be marked as seen without having been
  // drawn.
  const size_t total = log.total();
  ImGui::BeginChild("##log", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  for (const engine::LogEntry& e : log.Snapshot()) {
    std::string line = engine::StripMarkup(e.message);
    if (!e.context.empty()) line += "   [" + e.context + "]";
    ImGui::PushStyleColor(ImGuiCol_Text, LogColor(e.type));
    ImGui::TextUnformatted(line.c_str());
    ImGui::PopStyleColor();
  }
  // Follow new lines unless the reader has scrolled up.
  if (total != state.logSeen && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4.0f) ImGui::SetScrollHereY(1.0f);
  // Updated even when the view did not scroll, so lines that came while the reader was further up
  // do not pull the view down later; it takes a newer line with the view at the bottom again.
  state.logSeen = total;
  ImGui::EndChild();
}

void DrawTree(HudState& state, engine::GameObject& object) {
  const auto& children = object.transform().children();
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (object.id() == state.selected) flags |= ImGuiTreeNodeFlags_Selected;
  if (!object.activeInHierarchy())
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // The id comes from the object's index and not its name, so renaming an object keeps its node
  // open.
  const bool open =
      ImGui::TreeNodeEx(reinterpret_cast<void*>(uintptr_t(object.id().index)), flags, "%s", object.name().c_str());
  if (!object.activeInHierarchy()) ImGui::PopStyleColor();
  // Refers to the item drawn last, so it must come before the children, and before the early
  // return so that closed nodes can be selected too.
  if (ImGui::IsItemClicked()) state.selected = object.id();
  if (!open) return;
  for (engine::Transform* child : children) DrawTree(state, child->gameObject());
  ImGui::TreePop();
}

// A field value as short JSON: floats with a few digits instead of their full double expansion.
std::string Compact(const nlohmann::json& j) {
  if (j.is_number_float()) {
    char text[32];
    // Four significant digits: a float 0.1 widened to double prints as 0.1 and not 0.10000000149,
    // and 123456.0 prints as 1.235e+05.
    std::snprintf(text, sizeof text, "%.4g", j.get<double>());
    return text;
  }
  if (j.is_array() || j.is_object()) {
    std::string out(1, j.is_array() ? '[' : '{');
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      if (j.is_object()) out += nlohmann::json(it.key()).dump() + ": ";
      out += Compact(*it);
    }
    return out + (j.is_array() ? ']' : '}');
  }
  return j.dump();
}

void DrawFields(const engine::Component& component) {
  // typeid on a reference gives the object's real class, so the fields of the derived component
  // are found. A type the registry does not know shows no fields.
  const engine::ComponentType* type = engine::Registry::Get().Find(std::type_index(typeid(component)));
  if (!type) return;
  for (const engine::FieldInfo* field : type->AllFields()) {
    std::string value;
    // One failing field must not end the frame or hide the others. This also covers Compact, since
    // dump throws on text that is not valid UTF-8.
    try {
      value = Compact(field->write(component));
    } catch (const std::exception& e) { value = std::string("(unreadable: ") + e.what() + ")"; }
    if (value.size() > 120) value = value.substr(0, 117) + "...";
    ImGui::BulletText("%s: %s", field->name.c_str(), value.c_str());
  }
}

void DrawInspector(HudState& state) {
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
    // Two components of one type on an object have the same title; the pointer keeps their headers
    // from sharing an id and opening together.
    ImGui::PushID(component.get());
    if (ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) DrawFields(*component);
    ImGui::PopID();
  }
}

void DrawObjects(HudState& state) {
  ImGui::BeginChild("##tree", ImVec2(0, ImGui::GetContentRegionAvail().y * 0.5f), true);
  // Starts from parentless objects alone, as DrawTree reaches the rest through their children.
  // Empty slots and assets are passed over.
  for (engine::GameObject* object : engine::World::Get().objects())
    if (object && !object->transform().parent() && !object->isAsset()) DrawTree(state, *object);
  ImGui::EndChild();
  ImGui::BeginChild("##inspector", ImVec2(0, 0), true);
  DrawInspector(state);
  ImGui::EndChild();
}

void DrawDebugPanel(HudState& state, const LogRing& log) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  // The pivot (1, 0) makes this the place of the top right corner. It is applied on first use
  // only, so the panel can be moved and resized afterwards.
  ImGui::SetNextWindowPos(ImVec2(size.x - 10, 10), ImGuiCond_FirstUseEver, ImVec2(1, 0));
  ImGui::SetNextWindowSize(ImVec2(420, size.y - 20), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.85f);
  // The flag gives the window a close button that clears debugPanel. A collapsed panel returns
  // false here but still needs its End.
  if (!ImGui::Begin("Debug (F1)", &state.debugPanel, ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::End();
    return;
  }
  ImGui::TextDisabled("move: WASD / arrows, drag with the mouse, or a controller's left stick");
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
    ImGui::EndTabBar();
  }
  ImGui::End();
}

}  // namespace

void DrawHud(HudState& state, const LogRing& log, const Camera& camera) {
  // Ids of destroyed images are dropped first, or the list would keep growing as scenes come and
  // go.
  std::erase_if(state.bars, [](engine::ObjectId id) { return !engine::Object::Find(id); });
  DrawWorldTexts(camera);
  const float statusRight = DrawStatus(state);
  const float width = ImGui::GetIO().DisplaySize.x;
  // With the panel open, 440 pixels stay free on the right: its initial width of 420, its margin
  // of 10 and a gap of 10. At 1280 wide the canvases end at 840 instead of 1270.
  Flow flow{10.0f, width - (state.debugPanel ? 440.0f : 10.0f), statusRight + 8.0f, 10.0f};
  for (const engine::Canvas* canvas : VisibleCanvases()) DrawCanvas(state, *canvas, flow);
  DrawAds();  // over the game's canvases, as a real ad covers them
  if (state.debugPanel) DrawDebugPanel(state, log);
}

}  // namespace hushwing::desktop
