#include "engine/ui/layout.h"

#include "world_fixture.h"

using namespace engine;

namespace {

constexpr glm::vec2 kScreen{540.0f, 960.0f};  // half the reference resolution: scale 0.5

class UiLayoutTest : public hushwing::testing::EngineTest {
 protected:
  GameObject& MakeCanvas(const char* name, int order = 0) {
    GameObject& go = GameObject::Create(name);
    go.AddComponent<Canvas>().sortingOrder = order;
    return go;
  }
  // A widget under `parent`, centred on its anchor point unless told otherwise.
  GameObject& Widget(GameObject& parent, const char* name, glm::vec2 position, glm::vec2 size) {
    GameObject& go = world().CreateGameObject(name, &parent.transform());
    auto& rect = go.AddComponent<RectTransform>();
    rect.anchoredPosition = position;
    rect.size = size;
    return go;
  }
  Button& ButtonOn(GameObject& go) {
    go.AddComponent<Image>();
    return go.AddComponent<Button>();
  }
  const UiElement& Laid(const GameObject& go) {
    const UiElement* e = layout.Find(go.id());
    EXPECT_NE(e, nullptr) << go.name();
    static UiElement none;
    return e ? *e : none;
  }

  UiLayout layout;
};

void ExpectRect(const UiRect& r, glm::vec2 min, glm::vec2 max) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3f);
  EXPECT_NEAR(r.min.y, min.y, 1e-3f);
  EXPECT_NEAR(r.max.x, max.x, 1e-3f);
  EXPECT_NEAR(r.max.y, max.y, 1e-3f);
}

}  // namespace

TEST(CanvasScaleTest, BlendsWidthAndHeightRatiosInLogSpace) {
  Canvas canvas;  // reference 1080 x 1920
  struct Case {
    glm::vec2 screen;
    float match, scale;
  } cases[] = {
      {{540, 960}, 0.5f, 0.5f},           // same shape: any match
      {{1080, 960}, 0.0f, 1.0f},          // wide screen, following the width
      {{1080, 960}, 1.0f, 0.5f},          // ... following the height
      {{1080, 960}, 0.5f, 0.70710678f},   // geometric mean of the two
      {{0, 960}, 0.5f, 1.0f},             // no area yet: unscaled, never NaN
      {{540, 960}, std::nanf(""), 0.5f},  // a bad match falls back to the middle
  };
  for (const Case& c : cases) {
    canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(CanvasScale(canvas, c.screen), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
  }
}

// Expand fits the whole reference rectangle on any screen shape; shrink covers the screen.
TEST(CanvasScaleTest, ExpandFitsAndShrinkCovers) {
  Canvas canvas;  // reference 1080 x 1920
  struct Case {
    ScreenMatchMode mode;
    glm::vec2 screen;
    float scale;
  } cases[] = {
      {ScreenMatchMode::Expand, {540, 960}, 0.5f},       // the same shape
      {ScreenMatchMode::Expand, {1280, 720}, 0.375f},    // landscape: the height decides
      {ScreenMatchMode::Expand, {1080, 2400}, 1.0f},     // a tall phone: the width decides
      {ScreenMatchMode::Shrink, {1280, 720}, 1.1851852f},
      {ScreenMatchMode::Shrink, {1080, 2400}, 1.25f},
  };
  for (const Case& c : cases) {
    canvas.screenMatchMode = c.mode;
    EXPECT_NEAR(CanvasScale(canvas, c.screen), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
  }
}

TEST(ResolveRectTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
  const UiRect parent{{100, 100}, {500, 900}};  // 400 x 800, y down
  struct Case {
    const char* what;
    glm::vec2 anchorMin, anchorMax, pivot, position, size;
    glm::vec2 min, max;
  } cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {250, 475}, {350, 525}},
      {"top-left corner, y up", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}, {110, 120}, {210, 170}},
      {"bottom-right pivot", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {100, 50}, {400, 850}, {500, 900}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {120, 120}, {480, 880}},
      {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}, {100, 100}, {500, 200}},
      {"negative size collapses", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-10, -10}, {300, 500}, {300, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform rect;
    rect.anchorMin = c.anchorMin;
    rect.anchorMax = c.anchorMax;
    rect.pivot = c.pivot;
    rect.anchoredPosition = c.position;
    rect.size = c.size;
    ExpectRect(ResolveRect(rect, parent, 1.0f), c.min, c.max);
  }
  // At half scale sizes and offsets shrink, anchors stay fractions of the parent.
  RectTransform rect;
  rect.anchoredPosition = {40, 40};
  rect.size = {100, 50};
  ExpectRect(ResolveRect(rect, parent, 0.5f), {295, 467.5f}, {345, 492.5f});
}

TEST(ResolveRectTest, TransformOffsetAndScaleActAboutThePivot) {
  const UiRect parent{{0, 0}, {400, 400}};
  RectTransform rect;
  rect.size = {100, 100};
  rect.pivot = {0, 0};  // bottom left
  // Moved 20 right and 10 up from the centre, doubled about the bottom-left corner.
  ExpectRect(ResolveRect(rect, parent, 1.0f, {20, 10}, {2, 2}), {220, -10}, {420, 190});
}

TEST_F(UiLayoutTest, CanvasesDrawBackToFrontAndHiddenObjectsAreLeftOut) {
  GameObject& front = MakeCanvas("Front", 5);
  GameObject& back = MakeCanvas("Back", -1);
  GameObject& off = MakeCanvas("Off", 9);
  off.GetComponent<Canvas>()->set_enabled(false);
  GameObject& shown = Widget(back, "Shown", {0, 0}, {10, 10});
  GameObject& gone = Widget(back, "Gone", {0, 0}, {10, 10});
  gone.SetActive(false);
  GameObject& nested = world().CreateGameObject("Nested", &back.transform());
  nested.AddComponent<Canvas>().set_enabled(false);
  Widget(nested, "UnderNested", {0, 0}, {10, 10});
  layout.Build(kScreen);
  ASSERT_EQ(layout.canvases().size(), 2u);
  EXPECT_EQ(layout.canvases()[0], back.GetComponent<Canvas>());
  EXPECT_EQ(layout.canvases()[1], front.GetComponent<Canvas>());
  EXPECT_NE(layout.Find(shown.id()), nullptr);
  EXPECT_EQ(layout.Find(gone.id()), nullptr);
  EXPECT_EQ(layout.Find(nested.id()), nullptr);
  EXPECT_LT(layout.Find(back.id()), layout.Find(front.id()));  // drawing order
  // The canvas fills the screen; its widget is scaled by the canvas.
  ExpectRect(Laid(back).rect, {0, 0}, kScreen);
  ExpectRect(Laid(shown).rect, {267.5f, 477.5f}, {272.5f, 482.5f});
}

TEST_F(UiLayoutTest, PressesReachTheFrontMostReceivingButton) {
  GameObject& hud = MakeCanvas("Hud");
  Button& play = ButtonOn(Widget(hud, "Play", {0, 0}, {300, 100}));
  GameObject& label = Widget(play.gameObject(), "Label", {0, 0}, {200, 60});
  label.AddComponent<Text>().raycastTarget = true;
  GameObject& popup = MakeCanvas("Popup", 10);
  GameObject& blocker = Widget(popup, "Blocker", {0, 0}, {1080, 1920});
  blocker.AddComponent<Image>();
  auto& receiver = popup.AddComponent<InputReceiver>();
  const glm::vec2 centre = 0.5f * kScreen;

  receiver.set_enabled(false);  // shown, but not taking touches: the press goes through
  layout.Build(kScreen);
  EXPECT_EQ(layout.ButtonAt(centre), &play);  // through the label to its button
  EXPECT_EQ(layout.HitTest(centre)->object, &label);

  receiver.set_enabled(true);  // the full-screen image now takes the press
  layout.Build(kScreen);
  EXPECT_EQ(layout.ButtonAt(centre), nullptr);
  EXPECT_EQ(layout.HitTest(centre)->object, &blocker);
  EXPECT_TRUE(layout.MenuUp());
  std::vector<const UiElement*> focus;
  layout.FocusCandidates(focus);
  EXPECT_TRUE(focus.empty());  // a covered button cannot take the focus either

  blocker.GetComponent<Image>()->raycastTarget = false;  // a picture that lets presses through
  play.interactable = false;
  layout.Build(kScreen);
  EXPECT_EQ(layout.ButtonAt(centre), nullptr);  // not interactable
  EXPECT_EQ(layout.HitTest(centre)->object, &label);
  EXPECT_EQ(layout.ButtonAt({1, 1}), nullptr);  // empty screen reaches the world
  EXPECT_EQ(layout.HitTest({1, 1}), nullptr);
}

TEST_F(UiLayoutTest, ScrollViewsClipTheirRowsAndStopAtTheEnd) {
  GameObject& ui = MakeCanvas("Ui");
  GameObject& view = Widget(ui, "View", {0, 0}, {400, 400});
  auto& scroll = view.AddComponent<ScrollRect>();
  GameObject& content = Widget(view, "Content", {0, 0}, {400, 0});
  auto& contentRect = *content.GetComponent<RectTransform>();
  contentRect.anchorMin = contentRect.anchorMax = contentRect.pivot = {0.5f, 1.0f};
  auto& rows = content.AddComponent<ScrollViewContent>();
  GameObject& row = Widget(content, "Row", {0, 0}, {400, 300});
  auto& rowRect = *row.GetComponent<RectTransform>();
  rowRect.anchorMin = rowRect.anchorMax = rowRect.pivot = {0.5f, 1.0f};
  ButtonOn(row);
  rows.AddRow();
  rows.AddRow();
  rows.Layout();
  scroll.content = &contentRect;
  EXPECT_EQ(contentRect.size.y, 900.0f);  // three rows of 300

  scroll.ScrollBy(1000.0f, 400.0f);
  EXPECT_EQ(scroll.scrollPosition(), 500.0f);  // no further than the last row's bottom
  scroll.ScrollBy(-900.0f, 400.0f);
  EXPECT_EQ(scroll.scrollPosition(), 0.0f);
  scroll.ScrollBy(std::nanf(""), 400.0f);
  EXPECT_EQ(scroll.scrollPosition(), 0.0f);

  layout.Build(kScreen);
  const UiElement& third = Laid(content.transform().GetChild(2).gameObject());
  // The view spans y 380..580 on screen; the third row lies below it, so a press there misses it.
  EXPECT_GT(third.rect.min.y, Laid(view).rect.max.y);
  EXPECT_EQ(layout.ButtonAt(third.rect.centre()), nullptr);
  EXPECT_EQ(layout.ScrollAt(Laid(view).rect.centre()), layout.Find(view.id()));
}

TEST_F(UiLayoutTest, FocusMovesByDirectionAndByReadingOrder) {
  //   A   B
  //     C
  //   D
  GameObject& ui = MakeCanvas("Ui");
  GameObject& a = Widget(ui, "A", {-200, 300}, {100, 100});
  GameObject& b = Widget(ui, "B", {200, 300}, {100, 100});
  GameObject& c = Widget(ui, "C", {0, 0}, {100, 100});
  GameObject& d = Widget(ui, "D", {-200, -500}, {100, 100});
  for (GameObject* go : {&d, &c, &b, &a}) ButtonOn(*go);  // creation order is not reading order
  layout.Build(kScreen);
  std::vector<const UiElement*> focus;
  layout.FocusCandidates(focus);
  ASSERT_EQ(focus.size(), 4u);
  struct Case {
    ObjectId from;
    FocusMove move;
    ObjectId to;
  } cases[] = {
      {{}, FocusMove::Down, a.id()},          // nothing focused, all of one size: the first in reading order
      {a.id(), FocusMove::Right, b.id()},     //
      {a.id(), FocusMove::Down, c.id()},      // C is nearer than D once sideways counts double
      {c.id(), FocusMove::Down, d.id()},      //
      {d.id(), FocusMove::Down, d.id()},      // nothing below: stays
      {b.id(), FocusMove::Left, a.id()},      //
      {a.id(), FocusMove::Next, b.id()},      //
      {d.id(), FocusMove::Next, a.id()},      // wraps
      {a.id(), FocusMove::Previous, d.id()},  // wraps back
      {c.id(), FocusMove::Previous, b.id()},  //
  };
  for (const Case& k : cases) EXPECT_EQ(MoveFocus(focus, k.from, k.move), k.to) << int(k.move);
}

TEST_F(UiLayoutTest, FocusStartsOnTheLargestButton) {
  GameObject& ui = MakeCanvas("Ui");
  ButtonOn(Widget(ui, "Shop", {300, 800}, {250, 96}));
  GameObject& play = Widget(ui, "Play", {0, -600}, {520, 170});
  ButtonOn(play);
  ButtonOn(Widget(ui, "Hide", {0, -800}, {400, 130}));
  layout.Build(kScreen);
  std::vector<const UiElement*> focus;
  layout.FocusCandidates(focus);
  EXPECT_EQ(MainButton(focus), play.id());
  EXPECT_EQ(MoveFocus(focus, {}, FocusMove::Up), play.id());
  EXPECT_EQ(MainButton({}), ObjectId{});
}

TEST(ButtonLookTest, StatesFollowPointerFocusAndInteractable) {
  using S = Button::State;
  EXPECT_EQ(ButtonState(false, true, true, true), S::Disabled);
  EXPECT_EQ(ButtonState(true, true, true, false), S::Pressed);
  EXPECT_EQ(ButtonState(true, false, false, true), S::Highlighted);
  EXPECT_EQ(ButtonState(true, false, false, false), S::Normal);
  Button button;
  button.pressedColor = Colors::red;
  EXPECT_EQ(button.Tint(S::Pressed), Colors::red);
  EXPECT_EQ(button.Tint(S::Normal), button.normalColor);
}

TEST(RichTextTest, MarkupSplitsRunsAndBadTagsStayText) {
  const Color base = Colors::white;
  std::vector<TextRun> runs;
  ParseRichText("Get <color=yellow>200 <b>coins</b></color>!", base, false, runs);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "Get ");
  EXPECT_EQ(runs[1].text, "200 ");
  EXPECT_EQ(runs[1].color, Color(1.0f, 0.92f, 0.02f, 1.0f));
  EXPECT_EQ(runs[2].text, "coins");
  EXPECT_TRUE(runs[2].bold);
  EXPECT_EQ(runs[2].color, runs[1].color);
  EXPECT_EQ(runs[3].text, "!");
  EXPECT_EQ(runs[3].color, base);
  EXPECT_FALSE(runs[3].bold);

  ParseRichText("<color=#ff000080>x</color>", base, false, runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0].color.w, 128.0f / 255.0f, 1e-6f);

  // Unknown colours, stray closers and unclosed tags are shown as typed, never dropped.
  for (const char* text : {"<color=plaid>x", "a</color>b", "1 < 2", "<b", "<color=#12>x", "<i>x</i>"}) {
    ParseRichText(text, base, false, runs);
    std::string joined;
    for (const TextRun& r : runs) joined += r.text;
    EXPECT_EQ(joined, text);
  }
}
