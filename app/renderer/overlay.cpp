#include "app/renderer/overlay.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <backends/imgui_impl_opengl3.h>

#include "app/renderer/gl.h"
#include "app/renderer/gpu.h"

namespace hushwing::renderer {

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

// The backend's own program with texturing left out. Its inputs take the backend program's
// attribute locations, so the backend's vertex array feeds it as it is, and its projection is
// copied over at each switch. Linked for the backend program it was first needed with.
struct FlatProgram {
  GLuint id = 0, linkedFor = 0;
  GLint projection = -1, backendProjection = -1;
  bool failed = false;
};
FlatProgram flat;

constexpr const char* kFlatVertex = R"(#version 300 es
precision highp float;
in vec2 Position;
in vec4 Color;
uniform mat4 ProjMtx;
out vec4 Frag_Color;
void main() {
  Frag_Color = Color;
  gl_Position = ProjMtx * vec4(Position.xy, 0.0, 1.0);
}
)";

constexpr const char* kFlatFragment = R"(#version 300 es
precision mediump float;
in vec4 Frag_Color;
layout(location = 0) out vec4 Out_Color;
void main() { Out_Color = Frag_Color; }
)";

void DropFlat() {
  if (flat.id) glDeleteProgram(flat.id);
  flat = FlatProgram{};
}

// The flat program for `backend`, linked the first time; false when it cannot be (the picture is
// then drawn textured, the same but slower).
bool FlatFor(GLuint backend) {
  if (flat.linkedFor == backend && flat.id) return true;
  if (flat.failed && flat.linkedFor == backend) return false;
  DropFlat();
  flat.linkedFor = backend;
  const GLint position = glGetAttribLocation(backend, "Position"), color = glGetAttribLocation(backend, "Color");
  flat.backendProjection = glGetUniformLocation(backend, "ProjMtx");
  std::string error;
  if (position >= 0 && color >= 0 && flat.backendProjection >= 0) {
    const AttributeAt attributes[] = {{"Position", GLuint(position)}, {"Color", GLuint(color)}};
    flat.id = LinkProgram(kFlatVertex, kFlatFragment, error, attributes);
  }
  if (!flat.id) {
    flat.failed = true;
    return false;
  }
  flat.projection = glGetUniformLocation(flat.id, "ProjMtx");
  return true;
}

ImDrawCmd Callback(const ImDrawCmd& like, ImDrawCallback callback) {
  ImDrawCmd c = like;
  c.ElemCount = 0;
  c.UserCallback = callback;
  c.UserCallbackData = nullptr;
  return c;
}

}  // namespace

void TexturingOff(const ImDrawList*, const ImDrawCmd*) {
  GLint backend = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &backend);
  if (backend == 0 || GLuint(backend) == flat.id || !FlatFor(GLuint(backend))) return;
  float projection[16];
  glGetUniformfv(GLuint(backend), flat.backendProjection, projection);
  glUseProgram(flat.id);
  glUniformMatrix4fv(flat.projection, 1, GL_FALSE, projection);
}

void TexturingOn(const ImDrawList*, const ImDrawCmd*) {
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  if (flat.id && GLuint(current) == flat.id) glUseProgram(flat.linkedFor);
}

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

namespace {
bool overlayOpen = false;
}  // namespace

bool OpenOverlay(std::string& error) {
  if (overlayOpen || (overlayOpen = ImGui_ImplOpenGL3_Init("#version 300 es"))) return true;
  error = "the overlay's OpenGL backend does not start";
  return false;
}

void CloseOverlay() {
  DropFlat();
  if (overlayOpen) ImGui_ImplOpenGL3_Shutdown();
  overlayOpen = false;
}

void NewOverlayFrame() { ImGui_ImplOpenGL3_NewFrame(); }

void RenderOverlay() {
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  const ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
  for (int i = 0; i < data->CmdListsCount; ++i)
    UntextureFlatFills(*data->CmdLists[i], fonts.TexUvWhitePixel, fonts.TexID);
  ImGui_ImplOpenGL3_RenderDrawData(data);
}

}  // namespace hushwing::renderer
