// Drawing ImGui's flat shapes untextured: the draw commands are split without losing, repeating or
// reordering a triangle, and only triangles that sample nothing but the white pixel lose texturing.
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/renderer/overlay.h"
#include "fixture.h"

using namespace hushwing::renderer;

namespace {

// Draws small scenes into an ImGui draw list without a window, lets UntextureFlatFills rewrite the
// list, and replays the result as a backend would. The replay follows the texturing markers and
// checks that the triangles come out unchanged and in order. Each test then compares the number of
// untextured stretches with the count its scene should give. Every split needs an open frame and
// closes it, so a test that splits again must start a new one.
const ImTextureID kAtlas = reinterpret_cast<ImTextureID>(intptr_t(1));
// The ids are only compared, never followed, so it is enough that they differ.
const ImTextureID kPhoto = reinterpret_cast<ImTextureID>(intptr_t(2));

class OverlaySplit : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from loading or saving its settings file.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(720, 1280);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asked for its side effect: it builds the font atlas, which NewFrame needs and which sets the
    // white pixel's position. The pixels themselves go unused.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(kAtlas);
    ImGui::NewFrame();
  }
  void TearDown() override { ImGui::DestroyContext(); }

  static void NoOp(const ImDrawList*, const ImDrawCmd*) {}

  // Draws `scene`, splits the list and replays it as the backend would; returns the number of
  // untextured stretches.
  int SplitAndReplay(const std::function<void(ImDrawList&)>& scene, float minArea = kMinUntexturedArea) {
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    scene(list);
    // Render closes the frame and finishes the list, so the indices are copied after it and before
    // the split changes the commands.
    ImGui::Render();
    std::vector<ImDrawIdx> before;
    for (const ImDrawCmd& cmd : list.CmdBuffer)
      if (!cmd.UserCallback)
        for (unsigned i = 0; i < cmd.ElemCount; ++i) before.push_back(list.IdxBuffer[int(cmd.IdxOffset + i)]);
    UntextureFlatFills(list, ImGui::GetIO().Fonts->TexUvWhitePixel, kAtlas, minArea);

    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    std::vector<ImDrawIdx> after;
    // A list starts with texturing on and must hand it back that way, or whatever is drawn next
    // would lose its texture.
    bool textured = true;
    int untextured = 0;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // The markers are recognised by their address and not called, so no graphics context is
      // needed.
      if (cmd.UserCallback == TexturingOff) {
        EXPECT_TRUE(textured) << "texturing turned off twice";
        textured = false;
        ++untextured;
      } else if (cmd.UserCallback == TexturingOn) {
        EXPECT_FALSE(textured) << "texturing turned on twice";
        textured = true;
      } else if (cmd.UserCallback) {
        EXPECT_TRUE(textured) << "a callback of the scene ran with texturing off";
      } else {
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
          const ImDrawIdx index = list.IdxBuffer[int(cmd.IdxOffset + i)];
          after.push_back(index);
          // Indices are relative to the command's own vertex offset, so a split command that lost
          // its offset would read the wrong vertex here.
          const ImVec2 uv = list.VtxBuffer[int(cmd.VtxOffset + index)].uv;
          // Exact comparison works because flat fills copy the white pixel's coordinates
          // unchanged.
          if (!textured) {
            EXPECT_TRUE(uv.x == white.x && uv.y == white.y) << "a textured triangle drawn untextured";
          }
        }
      }
    }
    EXPECT_TRUE(textured) << "the list ends with texturing off";
    EXPECT_EQ(after, before) << "triangles lost, repeated or reordered";
    return untextured;
  }
};

TEST_F(OverlaySplit, FlatShapesLoseTexturingWhereItPays) {
  const ImU32 gold = IM_COL32(255, 200, 40, 255);
  // Each panel covers 680 x 200 pixels, large enough to be worth a switch of its own.
  auto panel = [&](ImDrawList& d, float y) { d.AddRectFilled(ImVec2(20, y), ImVec2(700, y + 200), gold, 24.0f); };
  auto label = [&](ImDrawList& d, float y) { d.AddText(ImVec2(40, y), IM_COL32_WHITE, "PLAY"); };
  struct Case {
    std::string name;
    std::function<void(ImDrawList&)> scene;
    int untextured;
  };
  const Case cases[] = {
      {"a panel", [&](ImDrawList& d) { panel(d, 0); }, 1},
      {"text alone", [&](ImDrawList& d) { label(d, 0); }, 0},
      {"panel, label, panel", [&](ImDrawList& d) { panel(d, 0), label(d, 50), panel(d, 300); }, 2},
      {"a small dot among labels stays textured",
       [&](ImDrawList& d) { label(d, 0), d.AddCircleFilled(ImVec2(100, 100), 8, gold), label(d, 200); }, 0},
      {"a translucent gradient over the screen",
       [&](ImDrawList& d) {
         label(d, 0);
         // The upper corners are fully transparent and the colour varies, but every vertex still
         // samples the white pixel, so the fill counts as flat.
         d.AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(720, 1280), 0, 0, IM_COL32(10, 12, 36, 180),
                                   IM_COL32(10, 12, 36, 180));
       },
       1},
      // A thin line is drawn from the atlas's baked line texture: it keeps texturing.
      {"a textured line splits a panel run", [&](ImDrawList& d) { panel(d, 0), d.AddLine(ImVec2(0, 0), ImVec2(700, 100), gold, 2.0f), panel(d, 300); }, 2},
      {"a scene callback between panels", [&](ImDrawList& d) { panel(d, 0), d.AddCallback(NoOp, nullptr), panel(d, 300); }, 2},
      {"an image from another texture",
       [&](ImDrawList& d) { d.AddImage(kPhoto, ImVec2(0, 0), ImVec2(700, 700)), panel(d, 800); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitAndReplay(c.scene), c.untextured);
    // The split rendered the last frame; the next case needs an open one with an empty list.
    ImGui::NewFrame();
  }
}

TEST_F(OverlaySplit, EveryFlatStretchLosesTexturingWithNoMinimum) {
  EXPECT_EQ(SplitAndReplay(
                [](ImDrawList& d) {
                  // A dot of radius 8 covers about 200 square pixels, too little under the default
                  // minimum. With a minimum of zero each dot becomes a stretch, and the text
                  // between them keeps the two apart.
                  d.AddCircleFilled(ImVec2(100, 100), 8, IM_COL32_WHITE);
                  d.AddText(ImVec2(0, 0), IM_COL32_WHITE, "x");
                  d.AddCircleFilled(ImVec2(200, 100), 8, IM_COL32_WHITE);
                },
                0.0f),
            2);
}

}  // namespace
