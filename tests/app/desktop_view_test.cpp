// The desktop player's camera maths and the choice of UI widgets it shows.
#include <string>
#include <vector>

#include "app/desktop_view.h"
#include "app/desktop_widgets.h"
#include "fixture.h"

using namespace engine;
using namespace hushwing::desktop;

namespace {

// World points are pushed through a camera's view-projection matrix for one fixed viewport, and
// the tests assert on the pixels that come out, so direction, framing and clipping are judged as a
// player would see them. The widget tests work on a small panel that SetUp builds before each of
// them. They change one thing in that hierarchy, such as a switched-off component or a new child,
// and read the result back through CollectWidgets, Pressable or VisibleCanvases. Nothing is drawn:
// the checks stop at numbers, labels and flags.
constexpr glm::vec2 kViewport(1280.0f, 720.0f);

// glm multiplies column vectors from the right, so the view is applied before the projection. The
// aspect ratio (1280 / 720, about 1.78) must come from the same viewport that WorldToScreen gets,
// or horizontal positions would be stretched.
glm::mat4 ViewProjection(const Camera& c) { return c.projection(kViewport.x / kViewport.y) * c.view(); }

TEST(DesktopCamera, ScreenDirectionsMatchTheWorld) {
  Camera camera;
  // An off-origin target makes a view that ignores the target miss the screen centre.
  camera.target = {3.0f, 0.0f, -2.0f};
  const glm::mat4 vp = ViewProjection(camera);
  const auto centre = WorldToScreen(camera.target, vp, kViewport);
  const auto right = WorldToScreen(camera.target + glm::vec3(1, 0, 0), vp, kViewport);
  const auto ahead = WorldToScreen(camera.target + glm::vec3(0, 0, 1), vp, kViewport);
  const auto above = WorldToScreen(camera.target + glm::vec3(0, 1, 0), vp, kViewport);
  // The four results are optional values, so the test must stop here before they are dereferenced.
  ASSERT_TRUE(centre && right && ahead && above);
  EXPECT_NEAR(centre->x, kViewport.x / 2, 0.5f);
  EXPECT_NEAR(centre->y, kViewport.y / 2, 0.5f);
  // The game's world is left-handed: +x is to the right, +z away from the camera (up the screen).
  EXPECT_GT(right->x, centre->x + 10.0f);
  EXPECT_NEAR(right->y, centre->y, 1.0f);
  // Screen y grows downwards, so a point further away or higher up has a smaller y than the
  // centre.
  EXPECT_LT(ahead->y, centre->y - 10.0f);
  EXPECT_NEAR(ahead->x, centre->x, 1.0f);
  EXPECT_LT(above->y, centre->y);
}

TEST(DesktopCamera, PointsBehindTheCameraHaveNoScreenPosition) {
  Camera camera;
  // This is the target mirrored through the eye: as far behind the camera as the target is in
  // front. It lies on the view axis with a negative w, so a plain perspective divide would put it
  // at the screen centre instead of rejecting it.
  const glm::vec3 behind = camera.eye() + (camera.eye() - camera.target);
  EXPECT_FALSE(WorldToScreen(behind, ViewProjection(camera), kViewport));
}

TEST(DesktopCamera, FitDistanceKeepsTheSceneInView) {
  for (float radius : {0.0f, 3.0f, 25.0f, 120.0f}) {
    SCOPED_TRACE(radius);
    Camera camera;
    camera.distance = DistanceToFit(radius, camera.fovDegrees);
    // Even a scene of radius 0 keeps the camera 8 units away.
    EXPECT_GE(camera.distance, 8.0f);
    const glm::mat4 vp = ViewProjection(camera);
    for (glm::vec3 edge :
         {glm::vec3(radius, 0, 0), glm::vec3(-radius, 0, 0), glm::vec3(0, 0, radius), glm::vec3(0, 0, -radius)}) {
      const auto at = WorldToScreen(edge, vp, kViewport);
      ASSERT_TRUE(at);
      EXPECT_TRUE(at->x >= 0 && at->x <= kViewport.x && at->y >= 0 && at->y <= kViewport.y) << at->x << ", " << at->y;
    }
  }
}

// One step of 0.1 s must land where two of 0.05 s do. That holds when the share of the distance
// left decays exponentially with time, and fails when each call covers a fixed share.
TEST(DesktopCamera, FollowDoesNotDependOnTheFrameRate) {
  const glm::vec3 from(0.0f), goal(10.0f, 0.0f, 4.0f);
  const glm::vec3 once = Follow(from, goal, 0.1f);
  const glm::vec3 twice = Follow(Follow(from, goal, 0.05f), goal, 0.05f);
  EXPECT_NEAR(glm::distance(once, twice), 0.0f, 1e-4f);
  EXPECT_EQ(Follow(from, goal, 0.0f), from);
  EXPECT_EQ(Follow(from, goal, -1.0f), from);  // a clock that steps back does not overshoot
  // The start is about 10.8 units from the goal, and ten seconds must close that to within 0.001.
  EXPECT_NEAR(glm::distance(Follow(from, goal, 10.0f), goal), 0.0f, 1e-3f);
}

TEST(DesktopWindow, SizeOptionTakesWidthByHeightWithinLimits) {
  struct Case {
    const char* text;
    bool ok;
    int w = 0, h = 0;
  };
  // Both limits are inclusive: 160 and 8192 pass, 159 and 8193 do not. The last row exceeds a
  // 32-bit int and must be refused, not wrapped into range.
  for (const Case& c :
       {Case{"450x800", true, 450, 800}, Case{"160x8192", true, 160, 8192}, Case{"159x800", false},
        Case{"450x8193", false}, Case{"450", false}, Case{"x800", false}, Case{"450x", false}, Case{"-450x800", false},
        Case{"450x800x2", false}, Case{"450 x 800", false}, Case{"99999999999x800", false}}) {
    SCOPED_TRACE(c.text);
    // 7 lies below the smallest accepted side, so it cannot be mistaken for a parsed value.
    int w = 7, h = 7;
    EXPECT_EQ(ParseWindowSize(c.text, w, h), c.ok);
    EXPECT_EQ(w, c.ok ? c.w : 7);  // a refused size leaves the old one
    EXPECT_EQ(h, c.ok ? c.h : 7);
  }
}

TEST(DesktopWindow, DefaultIsAPortraitPhoneAndTheCanvasScalesFromTheReference) {
  for (int display : {0, 300, 768, 1080, 2160}) {
    SCOPED_TRACE(display);
    const glm::ivec2 size = PhoneWindowSize(display);
    EXPECT_LT(size.x, size.y);
    EXPECT_NEAR(float(size.x) / float(size.y), 9.0f / 16.0f, 0.01f);
    // The height may reach 320 even on a smaller display: for 300 the bound is max(300, 320) =
    // 320. A display height of 0 sets no bound here, but the shape is still checked.
    if (display > 0) { EXPECT_LE(size.y, std::max(display, 320)); }
  }
  EXPECT_FLOAT_EQ(CanvasScale(kReferenceResolution), 1.0f);
  // Halving both sides quarters the area, and the scale follows its square root: 0.5.
  EXPECT_FLOAT_EQ(CanvasScale(kReferenceResolution * 0.5f), 0.5f);
  // A landscape window of the same area keeps the same scale, so the layout is neither cut nor tiny.
  EXPECT_FLOAT_EQ(CanvasScale({1280.0f, 720.0f}), 1.0f);
  // With no area to measure, the scale falls back to 1, not 0.
  EXPECT_FLOAT_EQ(CanvasScale({0.0f, 720.0f}), 1.0f);
}

// A victory panel: a title, a "Continue" button with its caption, a fill bar, and things that
// must stay out of the list.
class DesktopWidgets : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    panel = &GameObject::Create("Victory");
    canvas = &panel->AddComponent<Canvas>();
    receiver = &panel->AddComponent<InputReceiver>();
    // The markup must be gone from the label: the list is expected to say "Level complete".
    Child(*panel, "Title").AddComponent<Text>().text = "<b>Level complete</b>";
    // The caption sits on a child object. It becomes the button's label and must not appear as a
    // widget of its own.
    GameObject& go = Child(*panel, "Continue");
    button = &go.AddComponent<Button>();
    Child(go, "Label").AddComponent<Text>().text = "Continue";
    Child(*panel, "Progress").AddComponent<Image>().set_fillAmount(0.25f);
    // Here the object is inactive while its text is enabled; "Muted" below is the reverse, an
    // active object with a disabled text.
    GameObject& hidden = Child(*panel, "Hidden");
    hidden.AddComponent<Text>().text = "secret";
    hidden.SetActive(false);
    Child(*panel, "Muted").AddComponent<Text>().set_enabled(false);
  }

  // Children are attached in call order, and the tests on list order depend on that.
  static GameObject& Child(GameObject& parent, std::string name) {
    GameObject& child = GameObject::Create(std::move(name));
    child.transform().SetParent(&parent.transform());
    return child;
  }

  static std::vector<std::string> Labels(const std::vector<Widget>& widgets) {
    std::vector<std::string> out;
    for (const Widget& w : widgets) out.push_back(w.label);
    return out;
  }

  // Borrowed pointers into the world, set anew by SetUp for each test. A test that destroys one of
  // these components must not use its pointer afterwards.
  GameObject* panel = nullptr;
  Canvas* canvas = nullptr;
  InputReceiver* receiver = nullptr;
  Button* button = nullptr;
};

TEST_F(DesktopWidgets, ListsShownWidgetsInHierarchyOrder) {
  const std::vector<Widget> widgets = CollectWidgets(*canvas);
  EXPECT_EQ(Labels(widgets), (std::vector<std::string>{"Level complete", "Continue", "Progress"}));
  // The comparison above does not end the test on failure, so this guards the indexing below.
  ASSERT_EQ(widgets.size(), 3u);
  EXPECT_EQ(widgets[1].kind, Widget::Kind::Button);
  EXPECT_TRUE(widgets[1].pressable);
  // Depth counts from the canvas's own object, so a direct child is at 1.
  EXPECT_EQ(widgets[1].depth, 1);
  EXPECT_EQ(widgets[2].kind, Widget::Kind::Image);
  EXPECT_FLOAT_EQ(widgets[2].value, 0.25f);
}

TEST_F(DesktopWidgets, ButtonWithoutCaptionIsNamedAfterItsObject) {
  GameObject& go = Child(*panel, "Skip");
  go.AddComponent<Button>();
  EXPECT_EQ(Labels(CollectWidgets(*canvas)).back(), "Skip");
}

TEST_F(DesktopWidgets, ButtonTakesClicksOnlyWhenInteractableAndReceived) {
  struct Case {
    const char* name;
    bool interactable, buttonEnabled, receiverEnabled;
    bool pressable;
  };
  for (const Case& c :
       {Case{"all on", true, true, true, true}, Case{"not interactable", false, true, true, false},
        Case{"button disabled", true, false, true, false}, Case{"receiver disabled", true, true, false, false}}) {
    SCOPED_TRACE(c.name);
    // All three switches are set for every row, so that a row cannot inherit an "off" from the one
    // before.
    button->interactable = c.interactable;
    button->set_enabled(c.buttonEnabled);
    receiver->set_enabled(c.receiverEnabled);
    EXPECT_EQ(Pressable(*button), c.pressable);
  }
}

TEST_F(DesktopWidgets, PanelWithoutReceiverTakesClicksButASwitchedOffOneAboveDoesNot) {
  World::Get().DestroyImmediate(*receiver);
  EXPECT_TRUE(Pressable(*button));
  // An overlay's own receiver, switched off, wins over the panel having none above it.
  GameObject& overlay = Child(*panel, "Overlay");
  overlay.AddComponent<InputReceiver>().set_enabled(false);
  button->transform().SetParent(&overlay.transform());
  EXPECT_FALSE(Pressable(*button));
}

TEST_F(DesktopWidgets, DisabledCanvasHidesItselfAndCanvasesBelowIt) {
  GameObject& popup = Child(*panel, "Popup");
  // The order -1 puts the popup behind its parent, although it is deeper in the hierarchy.
  popup.AddComponent<Canvas>().sortingOrder = -1;
  popup.AddComponent<Text>().text = "nested";
  auto names = [] {
    std::vector<std::string> out;
    for (Canvas* c : VisibleCanvases()) out.push_back(c->gameObject().name());
    return out;
  };
  // Sorted back to front; the nested canvas is listed on its own, not inside its parent.
  EXPECT_EQ(names(), (std::vector<std::string>{"Popup", "Victory"}));
  EXPECT_EQ(Labels(CollectWidgets(*canvas)).size(), 3u);
  // The popup's own canvas stays enabled; it disappears because a canvas above it is off.
  canvas->set_enabled(false);
  EXPECT_TRUE(names().empty());
}

}  // namespace
