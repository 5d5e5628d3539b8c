#include "app/renderer/overlay.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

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

ImDrawCmd Callback(const ImDrawCmd& like, ImDrawCallback callback) {
  ImDrawCmd c = like;
  c.ElemCount = 0;
  c.UserCallback = callback;
  c.UserCallbackData = nullptr;
  return c;
}

}  // namespace

// Markers that RenderOverlay reads as a switch of program; run as callbacks they do nothing.
void TexturingOff(const ImDrawList*, const ImDrawCmd*) {}
void TexturingOn(const ImDrawList*, const ImDrawCmd*) {}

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

// ImGui's vertices: a position and a texture coordinate in pixels' floats, a colour in four bytes.
constexpr const char* kOverlayVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

constexpr const char* kTexturedFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

constexpr const char* kFlatFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

struct OverlayProgram {
  GLuint id = 0;
  GLint projection = -1;
  glm::vec4 projected{0.0f};  // the display rectangle its projection was last set for
};

// Everything the overlay draws with. It sets the GL state it needs and never reads any back: in a
// browser each read waits for the GPU process to finish all that was sent before it.
struct Overlay {
  OverlayProgram textured, flat;
  GLuint vao = 0, vertices = 0, indices = 0, fontTexture = 0;
  // Every list's vertices and indices, gathered for one upload a frame; kept to reuse.
  std::vector<ImDrawVert> vertexData;
  std::vector<ImDrawIdx> indexData;
  bool open = false;
};

Overlay overlay;

bool LinkOverlayProgram(OverlayProgram& program, const char* fragment, std::string& error) {
  program.id = LinkProgram(kOverlayVertex, fragment, error);
  if (!program.id) return false;
  program.projection = glGetUniformLocation(program.id, "uProjection");
  program.projected = glm::vec4(0.0f);
  return true;
}

// The vertex layout, starting at `firstVertex` of the vertex buffer: WebGL 2 has no base vertex
// for indexed draws, so a list or a command that starts further in points the attributes there.
void PointAttributes(size_t firstVertex) {
  const auto stride = GLsizei(sizeof(ImDrawVert));
  const size_t base = firstVertex * sizeof(ImDrawVert);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(ImDrawVert, uv)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(base + offsetof(ImDrawVert, col)));
}

// The font atlas as a texture; again whenever fonts were added since, as that rebuilds the atlas.
void UploadFonts() {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!overlay.fontTexture) glGenTextures(1, &overlay.fontTexture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, overlay.fontTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t(overlay.fontTexture)));
}

// Maps ImGui's display rectangle to clip space, y down.
void Project(OverlayProgram& program, const ImDrawData& data) {
  const glm::vec4 rect(data.DisplayPos.x, data.DisplayPos.y, data.DisplaySize.x, data.DisplaySize.y);
  if (program.projected == rect) return;
  program.projected = rect;
  const float l = rect.x, r = rect.x + rect.z, t = rect.y, b = rect.y + rect.w;
  const float m[16] = {2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1.0f, 0,
                       (r + l) / (l - r), (t + b) / (b - t), 0, 1.0f};
  glUniformMatrix4fv(program.projection, 1, GL_FALSE, m);
}

// Blending as ImGui means it, no depth or culling, cut to each command's clip rectangle.
void SetOverlayState(glm::ivec2 framebuffer) {
  glViewport(0, 0, framebuffer.x, framebuffer.y);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_SCISSOR_TEST);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(overlay.vao);
}

// The pixels of `clip` on a framebuffer of `height` rows, as glScissor takes them (from the
// bottom); nothing when it has no area.
std::optional<glm::ivec4> ScissorBox(const ImVec4& clip, const ImDrawData& data, int height) {
  const ImVec2 offset = data.DisplayPos, scale = data.FramebufferScale;
  const float x0 = (clip.x - offset.x) * scale.x, y0 = (clip.y - offset.y) * scale.y;
  const float x1 = (clip.z - offset.x) * scale.x, y1 = (clip.w - offset.y) * scale.y;
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return glm::ivec4(int(x0), int(float(height) - y1), int(x1 - x0), int(y1 - y0));
}

void DrawOverlay(const ImDrawData& data) {
  const glm::ivec2 framebuffer(int(data.DisplaySize.x * data.FramebufferScale.x),
                               int(data.DisplaySize.y * data.FramebufferScale.y));
  if (!overlay.open || framebuffer.x <= 0 || framebuffer.y <= 0 || data.TotalVtxCount == 0) return;
  overlay.vertexData.clear();
  overlay.indexData.clear();
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    overlay.vertexData.insert(overlay.vertexData.end(), list.VtxBuffer.begin(), list.VtxBuffer.end());
    overlay.indexData.insert(overlay.indexData.end(), list.IdxBuffer.begin(), list.IdxBuffer.end());
  }
  SetOverlayState(framebuffer);
  // A fresh store each frame, so the upload never waits for last frame's draws.
  glBindBuffer(GL_ARRAY_BUFFER, overlay.vertices);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(overlay.vertexData.size() * sizeof(ImDrawVert)),
               overlay.vertexData.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(overlay.indexData.size() * sizeof(ImDrawIdx)),
               overlay.indexData.data(), GL_STREAM_DRAW);
  OverlayProgram* program = nullptr;
  auto use = [&](OverlayProgram& wanted) {
    if (program == &wanted) return;
    program = &wanted;
    glUseProgram(wanted.id);
    Project(wanted, data);
  };
  use(overlay.textured);
  GLuint texture = ~0u;
  std::optional<glm::ivec4> scissor;
  size_t listVertex = 0, listIndex = 0, pointedAt = ~size_t(0);
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback == TexturingOff) {
        use(overlay.flat.id ? overlay.flat : overlay.textured);
      } else if (cmd.UserCallback == TexturingOn) {
        use(overlay.textured);
      } else if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
        SetOverlayState(framebuffer);
        pointedAt = ~size_t(0);
        texture = ~0u;
        scissor.reset();
      } else if (cmd.UserCallback) {
        cmd.UserCallback(&list, &cmd);
      } else if (const std::optional<glm::ivec4> box = ScissorBox(cmd.ClipRect, data, framebuffer.y);
                 box && cmd.ElemCount > 0) {
        if (box != scissor) {
          scissor = box;
          glScissor(box->x, box->y, box->z, box->w);
        }
        if (const auto wanted = GLuint(intptr_t(cmd.GetTexID())); wanted != texture)
          glBindTexture(GL_TEXTURE_2D, texture = wanted);
        if (const size_t first = listVertex + cmd.VtxOffset; first != pointedAt) PointAttributes(pointedAt = first);
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.ElemCount), sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       reinterpret_cast<void*>((listIndex + cmd.IdxOffset) * sizeof(ImDrawIdx)));
      }
    }
    listVertex += size_t(list.VtxBuffer.Size);
    listIndex += size_t(list.IdxBuffer.Size);
  }
  // Left as the world's drawing leaves it and expects it: no blending, depth test or scissor.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

bool OpenOverlay(std::string& error) {
  if (overlay.open) return true;
  // Without the flat program the flat stretches are drawn textured: the same picture, slower.
  std::string flatError;
  if (!LinkOverlayProgram(overlay.textured, kTexturedFragment, error)) return false;
  if (!LinkOverlayProgram(overlay.flat, kFlatFragment, flatError)) overlay.flat = OverlayProgram{};
  glUseProgram(overlay.textured.id);
  glUniform1i(glGetUniformLocation(overlay.textured.id, "uTexture"), 0);
  glUseProgram(0);
  glGenVertexArrays(1, &overlay.vao);
  glGenBuffers(1, &overlay.vertices);
  glGenBuffers(1, &overlay.indices);
  glBindVertexArray(overlay.vao);
  glBindBuffer(GL_ARRAY_BUFFER, overlay.vertices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlay.indices);
  for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererName = "hushwing_gles3";
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  overlay.open = true;
  return true;
}

void CloseOverlay() {
  if (overlay.textured.id) glDeleteProgram(overlay.textured.id);
  if (overlay.flat.id) glDeleteProgram(overlay.flat.id);
  const GLuint buffers[] = {overlay.vertices, overlay.indices};
  glDeleteBuffers(2, buffers);
  glDeleteVertexArrays(1, &overlay.vao);
  if (overlay.fontTexture) {
    glDeleteTextures(1, &overlay.fontTexture);
    if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
  }
  if (overlay.open && ImGui::GetCurrentContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = nullptr;
    io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
  }
  overlay = Overlay{};
}

void NewOverlayFrame() {
  if (overlay.open && (!overlay.fontTexture || !ImGui::GetIO().Fonts->IsBuilt())) UploadFonts();
}

void RenderOverlay() {
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  const ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
  for (int i = 0; i < data->CmdListsCount; ++i)
    UntextureFlatFills(*data->CmdLists[i], fonts.TexUvWhitePixel, fonts.TexID);
  DrawOverlay(*data);
}

}  // namespace hushwing::renderer
