#include "app/renderer/overlay.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <SDL2/SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>

namespace hushwing::desktop {

namespace {

// Consecutive triangles of one command, all flat or not, as offsets into its indices.
struct Stretch {
  unsigned first = 0, count = 0;
  bool flat = false;
  float area = 0.0f;  // pixels, overlaps counted again
};

// Reused every frame so a steady frame does not allocate.
std::vector<Stretch> stretches;
ImVector<ImDrawCmd> rebuilt;

bool White(const ImDrawVert& v, ImVec2 white) { return v.uv.x == white.x && v.uv.y == white.y; }

void Split(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 white, float minArea) {
  stretches.clear();
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
  const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
  for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
    const ImDrawVert &a = vtx[idx[i]], &b = vtx[idx[i + 1]], &c = vtx[idx[i + 2]];
    const bool flat = White(a, white) && White(b, white) && White(c, white);
    const float area =
        0.5f * std::abs((b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) - (c.pos.x - a.pos.x) * (b.pos.y - a.pos.y));
    if (!stretches.empty() && stretches.back().flat == flat) {
      stretches.back().count += 3;
      stretches.back().area += area;
    } else {
      stretches.push_back({i, 3, flat, area});
    }
  }
  // Small flat stretches are not worth the state change: they join the textured ones around them.
  size_t kept = 0;
  for (Stretch s : stretches) {
    if (s.area < minArea) s.flat = false;
    if (kept > 0 && stretches[kept - 1].flat == s.flat) {
      stretches[kept - 1].count += s.count;
      stretches[kept - 1].area += s.area;
    } else {
      stretches[kept++] = s;
    }
  }
  stretches.resize(kept);
}

ImDrawCmd Callback(const ImDrawCmd& like, ImDrawCallback callback) {
  ImDrawCmd c = like;
  c.ElemCount = 0;
  c.UserCallback = callback;
  c.UserCallbackData = nullptr;
  return c;
}

}  // namespace

void TexturingOff(const ImDrawList*, const ImDrawCmd*) { glDisable(GL_TEXTURE_2D); }
void TexturingOn(const ImDrawList*, const ImDrawCmd*) { glEnable(GL_TEXTURE_2D); }

void UntextureFlatFills(ImDrawList& list, ImVec2 whitePixel, ImTextureID atlas, float minArea) {
  rebuilt.resize(0);
  bool textured = true;
  auto texturing = [&](bool on, const ImDrawCmd& like) {
    if (on == textured) return;
    rebuilt.push_back(Callback(like, on ? TexturingOn : TexturingOff));
    textured = on;
  };
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback || cmd.TextureId != atlas || cmd.ElemCount == 0) {
      texturing(true, cmd);
      rebuilt.push_back(cmd);
      continue;
    }
    Split(list, cmd, whitePixel, minArea);
    for (const Stretch& s : stretches) {
      texturing(!s.flat, cmd);
      ImDrawCmd part = cmd;
      part.IdxOffset = cmd.IdxOffset + s.first;
      part.ElemCount = s.count;
      rebuilt.push_back(part);
    }
  }
  if (!list.CmdBuffer.empty()) texturing(true, list.CmdBuffer.back());
  // Copied back rather than swapped: each list keeps a buffer of its own size.
  list.CmdBuffer.resize(rebuilt.Size);
  std::memcpy(list.CmdBuffer.Data, rebuilt.Data, size_t(rebuilt.Size) * sizeof(ImDrawCmd));
}

void RenderOverlay() {
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  const ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
  for (int i = 0; i < data->CmdListsCount; ++i) UntextureFlatFills(*data->CmdLists[i], fonts.TexUvWhitePixel, fonts.TexID);
  ImGui_ImplOpenGL2_RenderDrawData(data);
}

}  // namespace hushwing::desktop
