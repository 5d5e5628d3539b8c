// Every wallet pill of the shipped scenes (and the HUD's key count beside it), drawn with the real
// font: any count the game can hold reads whole inside its pill and clear of its icon, on a small
// and a large phone.
#include <climits>
#include <utility>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/renderer/ui.h"
#include "engine/core/content.h"
#include "engine/core/prefs.h"
#include "engine/ui/layout.h"
#include "fixture.h"

using namespace engine;
using namespace hushwing::renderer;

namespace {

class WalletPills : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Content::InstallSceneLoader();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    std::string error;
    ASSERT_TRUE(ui.LoadFonts(error)) << error;
    ASSERT_TRUE(ImGui::GetIO().Fonts->Build());
  }
  void TearDown() override {
    ImGui::DestroyContext();
    WorldTest::TearDown();
  }

  // The element of `object` in `layout`, or null.
  static const UiElement* ElementOf(const UiLayout& layout, const GameObject* object) {
    for (const UiElement& e : layout.elements())
      if (e.object == object) return &e;
    return nullptr;
  }
  // The pill a text sits on: the nearest image drawn as a pill (or a rounded row) at the text's
  // object or above it.
  static const UiElement* PillOf(const UiLayout& layout, const UiElement& text) {
    for (const Transform* t = &text.object->transform(); t; t = t->parent()) {
      const UiElement* e = ElementOf(layout, &t->gameObject());
      if (e && e->image && (e->image->sprite == "pill" || e->image->sprite == "rounded")) return e;
    }
    return nullptr;
  }

  // Checks every text showing `count` in the scene open now; returns how many there are.
  int ExpectWhole(int count, glm::vec2 screen) {
    UiLayout layout;
    layout.Build(screen);
    const std::string shown = std::to_string(count);
    int pills = 0;
    for (const UiElement& e : layout.elements()) {
      if (!e.text || e.text->text != shown) continue;
      const UiElement* pill = PillOf(layout, e);
      if (!pill) continue;
      ++pills;
      SCOPED_TRACE(e.object->name());
      const UiRect ink = ui.TextBounds(e);
      EXPECT_GE(ink.min.x, pill->rect.min.x) << "cut at the pill's left";
      EXPECT_LE(ink.max.x, pill->rect.max.x) << "cut at the pill's right";
      EXPECT_GE(ink.size().y, pill->rect.size().y * 0.3f) << "too small to read";
      for (const UiElement& other : layout.elements()) {
        if (other.image && (other.image->sprite == "coin" || other.image->sprite == "key")) {
          const glm::vec2 overlap = ink.Intersect(other.rect).size();
          EXPECT_LT(overlap.x * overlap.y, 1.0f) << "an icon covers the amount";
        }
        if (&other == &e || !other.object->transform().IsChildOf(pill->object->transform())) continue;
        if (other.text && !other.text->text.empty()) {
          const glm::vec2 overlap = ink.Intersect(ui.TextBounds(other)).size();
          EXPECT_LT(overlap.x * overlap.y, 1.0f) << "the amount runs into '" << other.text->text << "'";
        }
      }
    }
    return pills;
  }

  GameUi ui;
};

TEST_F(WalletPills, EveryCountReadsWholeInEveryPill) {
  struct Screen {
    const char* scene;
    int pills;     // wallet pills the scene shows
    int keyPills;  // and key-count pills
  };
  for (const Screen& s : {Screen{"flow_level_a", 1, 1}, Screen{"flow_bonus", 1, 0}, Screen{"flow_shop", 1, 0},
                          Screen{"flow_chest_room", 1, 0}, Screen{"flow_campaign_complete", 1, 1}}) {
    // Any wallet; key counts as a long campaign gathers them (one a level).
    for (auto [wallet, keys] : {std::pair{7, 3}, std::pair{99999, 123}, std::pair{123456, 9999}, std::pair{INT_MAX, 9998}}) {
      SCOPED_TRACE(std::string(s.scene) + " with " + std::to_string(wallet) + " coins, " + std::to_string(keys) + " keys");
      PlayerPrefs::SetInt("NumberOfCoins", wallet);
      PlayerPrefs::SetInt("NumberOfMysKeys", keys);
      world().OpenScene(world().BuildIndexOf(s.scene));
      world().RunFrames(3);
      for (glm::vec2 screen : {glm::vec2(360, 640), glm::vec2(720, 1280)}) {
        SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
        EXPECT_EQ(ExpectWhole(wallet, screen), s.pills);
        EXPECT_EQ(ExpectWhole(keys, screen), s.keyPills);
      }
    }
  }
}

}  // namespace
