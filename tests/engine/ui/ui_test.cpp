/*
 * Builds objects in the fixture's world, drives UI components through their public calls and
 * checks what they report back. Setters and clicks are checked straight after the call, while the
 * scroll layout is checked again after frames have run, because removing a row shows up only then.
 */
#include "engine/ui/ui.h"
#include "engine/render/render.h"
#include "world_fixture.h"

using namespace engine;

using UiTest = hushwing::testing::EngineTest;

TEST_F(UiTest, ButtonClicksOnlyWhenInteractableEnabledAndActive) {
  GameObject& go = GameObject::Create("button");
  auto& button = go.AddComponent<Button>();
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });
  // Each of the three conditions is turned off alone and restored before the next, so the count
  // stays zero only if each one blocks a click by itself.
  button.interactable = false;
  button.Click();
  button.interactable = true;
  button.set_enabled(false);
  button.Click();
  button.set_enabled(true);
  go.SetActive(false);
  button.Click();
  EXPECT_EQ(clicks, 0);
  go.SetActive(true);
  // Shows the listener was attached all along, so the zero above is not an empty result.
  button.Click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, FillSliderAndMaterialValuesStayInRange) {
  GameObject& go = GameObject::Create("hud");
  auto& image = go.AddComponent<Image>();
  image.set_fillAmount(1.7f);
  EXPECT_EQ(image.fillAmount(), 1.0f);
  image.set_fillAmount(-0.2f);
  EXPECT_EQ(image.fillAmount(), 0.0f);

  auto& slider = go.AddComponent<Slider>();
  std::vector<float> seen;
  slider.onValueChanged += [&](float v) { seen.push_back(v); };
  slider.set_maxValue(10.0f);
  slider.set_value(12.0f);
  slider.set_value(10.0f);  // no change, no event
  EXPECT_EQ(slider.value(), 10.0f);
  EXPECT_EQ(slider.normalizedValue(), 1.0f);
  slider.set_minValue(20.0f);  // max below min: the range collapses to min
  EXPECT_EQ(slider.value(), 20.0f);
  // The 12 was clamped to 10 and reported once; the later move from 10 to 20 came from the range
  // change, which raises no event.
  EXPECT_EQ(seen, std::vector<float>{10.0f});

  auto& renderer = go.AddComponent<MeshRenderer>();
  EXPECT_EQ(renderer.sharedMaterial().name, "Default");
  renderer.materials = {{"Off", Colors::black}, {"On", Colors::red}};
  EXPECT_TRUE(renderer.ShowMaterial(1));
  // Index 2 is one past the last of two materials: the call is refused and "On" stays shown.
  EXPECT_FALSE(renderer.ShowMaterial(2));
  EXPECT_EQ(renderer.sharedMaterial().name, "On");
}

TEST_F(UiTest, ScrollViewRowsAreClonesOfTheTemplateLaidOutInOrder) {
  GameObject& content = GameObject::Create("Content");
  auto& scroll = content.AddComponent<ScrollViewContent>();
  scroll.spacing = 10.0f;
  EXPECT_THROW(scroll.AddRow(), std::logic_error);
  // The content's existing child serves as the template, so it gets its size and text before the
  // first AddRow copies it.
  GameObject& row = world().CreateGameObject("Row", &content.transform());
  row.AddComponent<RectTransform>().size = {300, 50};
  row.AddComponent<Text>().text = "price";
  GameObject& a = scroll.AddRow();
  GameObject& b = scroll.AddRow();
  ASSERT_EQ(content.transform().childCount(), 3);
  EXPECT_EQ(&content.transform().GetChild(2).gameObject(), &b);
  EXPECT_EQ(a.GetComponent<Text>()->text, "price");
  // The template keeps the slot at 0, so each clone sits one step of 50 height plus 10 spacing
  // further down: -60, then -120.
  EXPECT_EQ(a.GetComponent<RectTransform>()->anchoredPosition.y, -60.0f);
  EXPECT_EQ(b.GetComponent<RectTransform>()->anchoredPosition.y, -120.0f);
  Destroy(row);
  world().RunFrames(2);  // the rows close up once the template is gone
  EXPECT_EQ(a.GetComponent<RectTransform>()->anchoredPosition.y, 0.0f);
  EXPECT_EQ(b.GetComponent<RectTransform>()->anchoredPosition.y, -60.0f);
}
