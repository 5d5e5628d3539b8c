/*
 * Turns pointer, wheel and key input into button presses, scrolling and focus, and paints the
 * laid-out elements through ImGui. The input handlers rebuild the layout before they ask it
 * anything, against the screen size the last Draw was given. What is pressed, dragged, hovered or
 * focused is remembered as object ids, not pointers, so it can be looked up again after a rebuild.
 * LayOutText fills the shared `pieces` and `lineWidths`, which hold one label until the next is
 * laid out. LoadFonts must have run before text is measured or drawn.
 */
#include "app/renderer/ui.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include <imgui.h>

#include "app/renderer/sprites.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace hushwing::renderer {

namespace {

using engine::UiElement;

// Where Debian's fonts-dejavu-core puts its files.
constexpr const char* kFontDirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/local/share/fonts/truetype/dejavu"};
// Glyphs are baked large and drawn scaled down: one atlas serves every size.
constexpr float kBakedSize = 64.0f;

ImVec2 V(glm::vec2 v) { return {v.x, v.y}; }

// A word of a label placed on a line; `begin`/`end` point into the label.
struct Piece {
  const char* begin;
  const char* end;
  ImFont* font;
  ImU32 color;
  float x, width;  // from the line's start; the word and the spaces after it
  float wordWidth;  // the word alone
  int line;
};

// Reused every frame so a steady frame does not allocate.
std::vector<Piece> pieces;
// Width of each line without its trailing spaces; the number of entries is also the label's line
// count.
std::vector<float> lineWidths;

// The first enabled button on the object or above it.
const engine::Button* OwningButton(const engine::GameObject& object) {
  const engine::Button* b = object.GetComponentInParent<engine::Button>();
  return b && b->enabled() ? b : nullptr;
}

// Where `piece` of the label laid out last starts on screen, for a size of `px`.
ImVec2 PieceAt(const UiElement& e, const Piece& piece, float px) {
  // The alignment counts row by row, three columns to a row: 5 gives column 2 and row 1, so right
  // and middle.
  const int anchor = int(e.text->alignment);
  const int column = anchor % 3, row = anchor / 3;
  const float lineHeight = px * 1.15f, height = lineHeight * float(lineWidths.size());
  const glm::vec2 size = e.rect.size();
  const float top = e.rect.min.y + (row == 0 ? 0.0f : row == 1 ? (size.y - height) * 0.5f : size.y - height);
  const float lineWidth = lineWidths[size_t(piece.line)];
  const float left = e.rect.min.x + (column == 0   ? 0.0f
                                     : column == 1 ? (size.x - lineWidth) * 0.5f
                                                   : size.x - lineWidth);
  return ImVec2(std::round(left + piece.x), std::round(top + lineHeight * float(piece.line) + (lineHeight - px) * 0.5f));
}

}  // namespace

bool GameUi::LoadFonts(std::string& error) {
  ImGuiIO& io = ImGui::GetIO();
  for (const char* dir : kFontDirs) {
    const std::string regular = std::string(dir) + "/DejaVuSans.ttf", bold = std::string(dir) + "/DejaVuSans-Bold.ttf";
    if (!std::filesystem::exists(regular) || !std::filesystem::exists(bold)) continue;
    ImFontConfig config;
    config.OversampleH = 1;  // baked large already; keeps the atlas small
    config.OversampleV = 1;
    // The developer overlay's font comes first: ImGui uses the first font by default.
    io.Fonts->AddFontFromFileTTF(regular.c_str(), 15.0f);
    regular_ = io.Fonts->AddFontFromFileTTF(regular.c_str(), kBakedSize, &config);
    bold_ = io.Fonts->AddFontFromFileTTF(bold.c_str(), kBakedSize, &config);
    if (regular_ && bold_) return true;
  }
  // Even on failure both fonts are set, so the text code can run; the false return with its reason
  // is a warning rather than a stop.
  regular_ = bold_ = io.Fonts->AddFontDefault();
  error = "no DejaVu fonts found (install fonts-dejavu-core); the UI uses ImGui's built-in font";
  return false;
}

void GameUi::Relayout() { layout_.Build(screen_); }

bool GameUi::MenuUp() {
  Relayout();
  return layout_.MenuUp();
}

void GameUi::Press(engine::Button& button) {
  // The queue holds a Ref instead of a pointer and tests it when the click runs, because the
  // button may be gone by then. Queuing also keeps a click's effects out of the handler that is
  // still using the layout.
  pending.push_back([ref = engine::Ref<engine::Button>(&button)] {
    if (ref) ref->Click();  // Click itself checks the button is still clickable
  });
}

bool GameUi::PointerDown(glm::vec2 p) {
  Relayout();
  pointer_ = p;
  keysUsed_ = false;
  const UiElement* hit = layout_.HitTest(p);
  if (!hit) return false;
  engine::Button* button = layout_.ButtonAt(p);
  // A press on anything but a button stores an empty id, so the release clicks nothing, yet the
  // press still counts as taken by the UI.
  pressed_ = button ? button->id() : engine::ObjectId{};
  if (const UiElement* scroll = layout_.ScrollAt(p)) {
    scrolling_ = scroll->object->id();
    dragFrom_ = p;
  }
  return true;
}

void GameUi::PointerMove(glm::vec2 p) {
  pointer_ = p;
  if (scrolling_.index != 0) {
    Relayout();
    if (const UiElement* view = layout_.Find(scrolling_); view && view->scroll) {
      // Dragging up moves further down the list; a drag that travels cancels the press.
      const float delta = (dragFrom_.y - p.y) / view->scale;
      // Screen pixels become reference units: 30 pixels up at scale 0.5 scrolls by 60. Moving
      // dragFrom_ to the pointer afterwards makes the next event add only its own distance.
      view->scroll->ScrollBy(delta, view->rect.size().y / view->scale);
      if (std::abs(p.y - dragFrom_.y) > 0.0f) dragFrom_ = p;
      if (delta != 0.0f) pressed_ = {};
    }
  }
}

void GameUi::PointerUp(glm::vec2 p) {
  Relayout();
  engine::Button* button = layout_.ButtonAt(p);
  // Only a release over the button that took the press clicks it; both ids are cleared either way.
  if (button && button->id() == pressed_) Press(*button);
  pressed_ = {};
  scrolling_ = {};
}

bool GameUi::Wheel(glm::vec2 p, float steps) {
  Relayout();
  const UiElement* view = layout_.ScrollAt(p);
  if (!view) return false;
  view->scroll->ScrollBy(-steps * 120.0f, view->rect.size().y / view->scale);
  return true;
}

bool GameUi::Command(UiCommand command) {
  Relayout();
  layout_.FocusCandidates(candidates_);
  const auto focusedAt = std::find_if(candidates_.begin(), candidates_.end(),
                                      [&](const UiElement* e) { return e->object->id() == focused_; });
  if (focusedAt == candidates_.end()) focused_ = {};
  switch (command) {
    case UiCommand::Submit: {
      // Unfocused, Enter presses a menu's main button; during play it is left to the game.
      if (focused_.index == 0) {
        if (candidates_.empty() || !layout_.MenuUp()) return false;
        focused_ = engine::MainButton(candidates_);
      }
      keysUsed_ = true;
      if (const UiElement* e = layout_.Find(focused_)) Press(*e->button);
      return true;
    }
    case UiCommand::Cancel: {
      // The front-most back button that can be pressed.
      for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it)
        if ((*it)->button->cancel) {
          Press(*(*it)->button);
          return true;
        }
      return false;
    }
    default: break;
  }
  if (candidates_.empty()) return false;
  using engine::FocusMove;
  // Whatever is not named here counts as Previous, so a new command needs its own case above, or
  // it moves the focus backwards.
  const FocusMove move = command == UiCommand::Up      ? FocusMove::Up
                         : command == UiCommand::Down  ? FocusMove::Down
                         : command == UiCommand::Left  ? FocusMove::Left
                         : command == UiCommand::Right ? FocusMove::Right
                         : command == UiCommand::Next  ? FocusMove::Next
                                                       : FocusMove::Previous;
  focused_ = engine::MoveFocus(candidates_, focused_, move);
  // Makes Draw show the focus ring and stop updating the hovered button, until PointerDown clears
  // it.
  keysUsed_ = true;
  return true;
}

void GameUi::Draw(ImDrawList& draw, glm::vec2 screen) {
  screen_ = screen;
  Relayout();
  if (!keysUsed_ && pointer_.x >= 0.0f) {
    engine::Button* over = layout_.ButtonAt(pointer_);
    hovered_ = over ? over->id() : engine::ObjectId{};
  }
  for (const UiElement& e : layout_.elements()) {
    // A clip that covers the whole screen is skipped, since a change of clip makes ImGui start
    // another draw command.
    const bool clipped = e.clip.min != glm::vec2(0.0f) || e.clip.max != screen;
    if (clipped) draw.PushClipRect(V(e.clip.min), V(e.clip.max), true);
    DrawElement(draw, e);
    if (clipped) draw.PopClipRect();
  }
  if (const UiElement* f = keysUsed_ ? layout_.Find(focused_) : nullptr; f && f->button && f->button->clickable()) {
    // A ring that breathes, dark outside and white inside, so the focus is seen on the pale cards
    // as well as on the dark world.
    const float pulse = 0.65f + 0.35f * std::sin(float(ImGui::GetTime()) * 6.0f);
    // At scale 1 pad is 9, width 8 and out 17. Strokes are centred on their rectangles, so the
    // white ring covers 5 to 13 pixels outside the button and the dark one 13 to 21, edge to edge.
    const float pad = 6.0f * f->scale + 3.0f;
    const float width = std::max(3.0f, 8.0f * f->scale);
    const glm::vec2 size = f->rect.size();
    const float round = std::min(size.x, size.y) * 0.3f + pad;
    const float out = pad + width;
    draw.AddRect(V(f->rect.min - out), V(f->rect.max + out), IM_COL32(30, 24, 80, int(255 * pulse)), round + width, 0,
                 width);
    draw.AddRect(V(f->rect.min - pad), V(f->rect.max + pad), IM_COL32(255, 255, 255, int(255 * pulse)), round, 0,
                 width);
  }
}

void GameUi::DrawElement(ImDrawList& draw, const UiElement& e) {
  if (e.image) {
    glm::vec4 tint(1.0f);
    // The tint falls on the button's target graphic or, if it has none, on the image of the
    // button's own object; other images under the button keep their colour.
    if (const engine::Button* b = OwningButton(*e.object);
        b && (b->targetGraphic.get() == e.image || (!b->targetGraphic && &b->gameObject() == e.object))) {
      const bool clickable = b->clickable() && e.receives;
      const bool hovered = b->id() == hovered_ || (keysUsed_ && b->id() == focused_);
      // The pressed look lasts only while the pointer is over the pressed button, in step with
      // PointerUp, which clicks nothing elsewhere.
      const bool pressed = b->id() == pressed_ && b->id() == hovered_;
      tint = b->Tint(engine::ButtonState(clickable, hovered, pressed, false));
    }
    DrawImage(draw, e, tint);
  }
  if (e.slider && !e.slider->fillRect) DrawDefaultSlider(draw, e);
  if (e.text) DrawText(draw, e);
}

void GameUi::DrawImage(ImDrawList& draw, const UiElement& e, glm::vec4 tint) {
  const engine::Image& image = *e.image;
  const glm::vec4 color = image.color * tint;
  if (color.w <= 0.0f) return;
  const float fill = image.fillAmount();
  if (fill <= 0.0f) return;
  const engine::UiRect rect = e.rect;
  // A linear fill clips the sprite instead of shrinking it, so its shape is not squeezed: a
  // vertical fill of 0.25 on y from 100 to 200 keeps 175 to 200. A radial fill is passed on to
  // DrawSprite instead.
  const bool cut = fill < 1.0f && image.fillMethod != engine::Image::FillMethod::Radial;
  if (cut) {
    engine::UiRect keep = rect;
    if (image.fillMethod == engine::Image::FillMethod::Horizontal)
      keep.max.x = rect.min.x + rect.size().x * fill;
    else
      keep.min.y = rect.max.y - rect.size().y * fill;
    draw.PushClipRect(V(keep.min), V(keep.max), true);
  }
  DrawSprite(draw, image.sprite, rect, color, e.scale,
             image.fillMethod == engine::Image::FillMethod::Radial ? fill : 1.0f);
  if (cut) draw.PopClipRect();
}

void GameUi::DrawDefaultSlider(ImDrawList& draw, const UiElement& e) {
  const engine::UiRect& r = e.rect;
  const float round = r.size().y * 0.5f;
  draw.AddRectFilled(V(r.min), V(r.max), IM_COL32(20, 24, 40, 200), round);
  // The filled part is at least as wide as the bar is high, so its round ends keep their shape: a
  // 200 by 20 bar at 0.05 fills 20 pixels, not 10. At zero no fill is drawn.
  const float at = e.slider->normalizedValue();
  if (at > 0.0f)
    draw.AddRectFilled(V(r.min), ImVec2(r.min.x + std::max(r.size().x * at, 2.0f * round), r.max.y),
                       IM_COL32(255, 196, 40, 255), round);
}

float GameUi::LayOutText(const UiElement& e, glm::vec4 base) {
  const engine::Text& text = *e.text;
  if (text.richText)
    engine::ParseRichText(text.text, base, text.bold, runs_);
  else
    runs_.assign(1, engine::TextRun{text.text, base, text.bold});
  float px = float(text.fontSize) * e.scale;
  const float maxWidth = std::max(e.rect.size().x, px);
  pieces.clear();
  lineWidths.assign(1, 0.0f);
  // Both carry over from run to run, so a change of weight or colour continues the same line.
  float x = 0.0f;
  int line = 0;
  for (const engine::TextRun& run : runs_) {
    ImFont* f = run.bold ? bold_ : regular_;
    const ImU32 col = ImGui::ColorConvertFloat4ToU32(ImVec4(run.color.x, run.color.y, run.color.z, run.color.w));
    const char* p = run.text.data();
    const char* end = p + run.text.size();
    while (p < end) {
      if (*p == '\n') {
        ++line;
        lineWidths.push_back(0.0f);
        x = 0.0f;
        ++p;
        continue;
      }
      // A word and the spaces after it.
      const char* q = p;
      while (q < end && *q != ' ' && *q != '\n') ++q;
      const char* word = q;
      while (q < end && *q == ' ') ++q;
      const float wordWidth = f->CalcTextSizeA(px, FLT_MAX, 0.0f, p, word).x;
      const float width = f->CalcTextSizeA(px, FLT_MAX, 0.0f, p, q).x;
      // Only the word is tested, not the spaces after it: with 200 to fill, 150 + 60 wraps. At x =
      // 0 a word wider than the line stays put, since wrapping would only leave an empty line
      // before it. Best fit breaks lines at newlines alone.
      if (!text.bestFit && x > 0.0f && x + wordWidth > maxWidth) {
        ++line;
        lineWidths.push_back(0.0f);
        x = 0.0f;
      }
      pieces.push_back({p, q, f, col, x, width, wordWidth, line});
      lineWidths[size_t(line)] = x + wordWidth;
      x += width;
      p = q;
    }
  }
  // Glyph advances grow in proportion to the size, so one scale fits the widest line.
  const float widest = *std::max_element(lineWidths.begin(), lineWidths.end());
  if (text.bestFit && widest > e.rect.size().x && widest > 0.0f) {
    // Best fit only shrinks: 50-pixel text 300 wide in a rectangle of 240 becomes 40 pixels.
    // Positions and widths take the same factor because PieceAt combines them with the returned
    // size.
    const float fit = e.rect.size().x / widest;
    px *= fit;
    for (Piece& piece : pieces) {
      piece.x *= fit;
      piece.width *= fit;
      piece.wordWidth *= fit;
    }
    for (float& w : lineWidths) w *= fit;
  }
  return px;
}

engine::UiRect GameUi::TextBounds(const UiElement& e) {
  engine::UiRect box;
  if (!e.text || e.text->text.empty() || e.text->fontSize <= 0) return box;
  const float px = LayOutText(e, e.text->color);
  // The first piece replaces the default box instead of being merged with it, so that box's own
  // corners never count.
  bool first = true;
  for (const Piece& piece : pieces) {
    const ImVec2 at = PieceAt(e, piece, px);
    const engine::UiRect r{{at.x, at.y}, {at.x + piece.wordWidth, at.y + px}};
    box = first ? r : engine::UiRect{glm::min(box.min, r.min), glm::max(box.max, r.max)};
    first = false;
  }
  return box;
}

void GameUi::DrawText(ImDrawList& draw, const UiElement& e) {
  const engine::Text& text = *e.text;
  if (text.text.empty() || text.fontSize <= 0) return;
  glm::vec4 base = text.color;
  if (const engine::Button* b = OwningButton(*e.object); b && !(b->clickable() && e.receives)) base.w *= 0.55f;
  const float px = LayOutText(e, base);
  const bool outlined = text.outline.w > 0.0f;
  // Multiplying by the base alpha fades the outline together with the label of a button that
  // cannot be pressed.
  const ImU32 ring =
      ImGui::ColorConvertFloat4ToU32(ImVec4(text.outline.x, text.outline.y, text.outline.z, text.outline.w * base.w));
  // The outline is eight copies of the word shifted by this distance, 3 pixels for 50-pixel text,
  // drawn first so that the word itself lies on top.
  const float o = std::max(1.0f, px * 0.06f);
  for (const Piece& piece : pieces) {
    const ImVec2 at = PieceAt(e, piece, px);
    if (outlined)
      for (const ImVec2 d : {ImVec2(-o, 0), ImVec2(o, 0), ImVec2(0, -o), ImVec2(0, o), ImVec2(-o, -o), ImVec2(o, o),
                             ImVec2(-o, o), ImVec2(o, -o)})
        draw.AddText(piece.font, px, ImVec2(at.x + d.x, at.y + d.y), ring, piece.begin, piece.end);
    draw.AddText(piece.font, px, at, piece.color, piece.begin, piece.end);
  }
}

}  // namespace hushwing::renderer
