/*
 * Plays a recorded frame back through OpenGL with two programs, one for shapes and one for discs,
 * and two vertex arrays, one for the kept meshes and one for the frame's stream. OpenGpu creates
 * these in the current context and CloseGpu releases them; between the two, DrawFrame refreshes
 * the buffers and walks the commands in order. The GL names and the record of what was last
 * uploaded live in one global, so there is a single renderer at a time. Before OpenGpu has
 * succeeded, DrawFrame only clears the screen.
 */
#include "app/renderer/gpu.h"

#include <algorithm>
#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "app/renderer/frame.h"
#include "app/renderer/gl.h"

namespace hushwing::renderer {

namespace {

// Lighting per vertex, as the shapes are cut fine enough for it: the sun from the upper left
// behind the camera and a cool sky fill that surfaces facing up see more of.
constexpr const char* kShapeVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
uniform mat3 uNormal;
uniform vec4 uColor;
uniform bool uLit;
uniform vec3 uSun;
out vec4 vColor;
void main() {
  gl_Position = uMvp * vec4(aPosition, 1.0);
  vec4 c = uColor * aColor;
  if (uLit) {
    vec3 n = uNormal * aNormal;
    float len = length(n);
    n = len > 1e-6 ? n / len : vec3(0.0, 1.0, 0.0);
    float sun = max(0.0, dot(n, uSun));
    float sky = 0.5 + 0.5 * n.y;
    vec3 light = vec3(1.0, 0.96, 0.88) * (0.62 * sun) + vec3(0.42, 0.46, 0.55) * (0.35 + 0.4 * sky);
    c.rgb = min(c.rgb * light, vec3(1.0));
  }
  vColor = c;
}
)";

// Lighting is already in the interpolated colour, which lets lit and flat shapes, and lines too,
// share this program.
constexpr const char* kShapeFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// A quad cut to a disc and a rim around it: blob shadows and rings, exactly round at any size.
constexpr const char* kDiscVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
uniform mat4 uMvp;
out vec2 vLocal;
void main() {
  gl_Position = uMvp * vec4(aPosition, 1.0);
  vLocal = aPosition.xz;
}
)";

// Distances are in rim radii, and the quad's corners, at about 1.41, are thrown away. With edges
// (0, 0.8), a fragment at 0.7 takes uColor, one at 0.9 takes uRimColor and one at 1.1 is dropped;
// a first edge above 0 leaves a hole, which makes a ring.
constexpr const char* kDiscFragment = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
uniform vec4 uColor;
uniform vec4 uRimColor;
uniform vec2 uEdges;
out vec4 fragColor;
void main() {
  float d = length(vLocal);
  if (d > 1.0 || d < uEdges.x) discard;
  fragColor = d < uEdges.y ? uColor : uRimColor;
}
)";

// Uniform locations are looked up once after linking. GL ignores a write to location -1, which is
// also what it reports for a uniform the program does not use.
struct ShapeProgram {
  GLuint id = 0;
  GLint mvp = -1, normal = -1, color = -1, lit = -1, sun = -1;
};

struct DiscProgram {
  GLuint id = 0;
  GLint mvp = -1, color = -1, rimColor = -1, edges = -1;
};

struct Gpu {
  ShapeProgram shape;
  DiscProgram disc;
  GLuint meshVao = 0, meshVertices = 0, meshIndices = 0;
  GLuint streamVao = 0, streamVertices = 0;
  // Which store the mesh buffers hold, and at which version; both must match for Upload to skip
  // its work.
  const MeshStore* uploadedStore = nullptr;
  uint32_t uploadedVersion = ~0u;
  bool open = false;
};

Gpu gpu;

// Returns a shader the caller must delete, or 0 with the compiler's log in `error`; a log over
// 1023 characters is cut.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  error = std::string("a shader does not compile: ") + log;
  glDeleteShader(shader);
  return 0;
}

// Needs the vertex array and its GL_ARRAY_BUFFER bound first, because each pointer call records
// the buffer bound at that moment. Locations 0 to 2 must match the layout qualifiers in the
// shaders.
void VertexLayout() {
  const auto stride = GLsizei(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
}

// What a normal turns into under `m`: the cofactor matrix, which is the inverse transpose times
// the determinant. It has no division, so a shape squashed flat keeps the normals it still has;
// the sign is put back so a mirrored shape's normals still point out.
glm::mat3 NormalMatrix(const glm::mat4& m) {
  // For a scale of (2, 1, 1) the cofactors are the diagonal (1, 2, 2), twice the inverse transpose
  // (0.5, 1, 1); the shader normalises, so the factor does not matter. The dot product below is
  // the determinant, negative for a mirrored matrix.
  const glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
  const glm::mat3 cofactor(glm::cross(c1, c2), glm::cross(c2, c0), glm::cross(c0, c1));
  return glm::dot(c0, cofactor[0]) < 0.0f ? -cofactor : cofactor;
}

// True for an odd number of flipped axes: a scale of (-1, 1, 1) reverses the winding, while (-1,
// -1, 1) is only a half turn.
bool Mirrored(const glm::mat4& m) { return glm::determinant(glm::mat3(m)) < 0.0f; }

// Sends the whole store again whenever a mesh has been added, and does nothing in a frame that
// added none.
void Upload(const MeshStore& store) {
  if (gpu.uploadedStore == &store && gpu.uploadedVersion == store.version()) return;
  // The index buffer binding belongs to the bound vertex array, so this must come before the
  // buffers are bound, or another array would take the mesh indices.
  glBindVertexArray(gpu.meshVao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.meshVertices);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(store.vertices().size() * sizeof(Vertex)), store.vertices().data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.meshIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(store.indices().size() * sizeof(uint32_t)), store.indices().data(),
               GL_STATIC_DRAW);
  gpu.uploadedStore = &store;
  gpu.uploadedVersion = store.version();
}

// The pipeline state a draw wants, set only where it differs from the last draw's.
class State {
 public:
  void Apply(const DrawCommand& c, bool mirrored) {
    Set(blend_, (c.flags & kBlend) != 0, GL_BLEND);
    Set(offset_, (c.flags & kOffset) != 0, GL_POLYGON_OFFSET_FILL);
    Set(cull_, (c.flags & kCull) != 0, GL_CULL_FACE);
    Set(depthTest_, (c.flags & kScreen) == 0, GL_DEPTH_TEST);
    if (const int write = (c.flags & kNoDepthWrite) ? 0 : 1; write != depthWrite_)
      glDepthMask((depthWrite_ = write) ? GL_TRUE : GL_FALSE);
    // Winding matters only while culling, so other draws leave it alone. A mirrored model turns
    // its triangles round on screen, and swapping the front face keeps its outer side visible.
    if (c.flags & kCull)
      if (const int cw = mirrored ? 1 : 0; cw != clockwise_) glFrontFace((clockwise_ = cw) ? GL_CW : GL_CCW);
    if (c.flags & (kLines | kLineStrip))
      if (const int width = (c.flags & kWide) ? 2 : 1; width != lineWidth_) glLineWidth(float(lineWidth_ = width));
  }

 private:
  static void Set(int& current, bool on, GLenum what) {
    if (int(on) == current) return;
    current = on;
    on ? glEnable(what) : glDisable(what);
  }
  // -1 means not known yet and equals neither on nor off, so the first draw that needs a setting
  // sends it to GL, whatever was left there before the frame.
  int blend_ = -1, offset_ = -1, cull_ = -1, depthTest_ = -1, depthWrite_ = -1, clockwise_ = -1, lineWidth_ = -1;
};

}  // namespace

// The caller owns the returned program; on failure the result is 0 and `error` says why.
unsigned LinkProgram(const char* vertex, const char* fragment, std::string& error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // A shader still attached is only marked for deletion and goes when the program does, so the
  // program stays usable.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return program;
  char log[1024] = {};
  glGetProgramInfoLog(program, sizeof log, nullptr, log);
  error = std::string("the shaders do not link: ") + log;
  glDeleteProgram(program);
  return 0;
}

// Calling it again while open does nothing and returns true. When the second program fails,
// CloseGpu drops the first, so a failed call leaves nothing behind and can be repeated.
bool OpenGpu(std::string& error) {
  if (gpu.open) return true;
  gpu.shape.id = LinkProgram(kShapeVertex, kShapeFragment, error);
  if (!gpu.shape.id) return false;
  gpu.disc.id = LinkProgram(kDiscVertex, kDiscFragment, error);
  if (!gpu.disc.id) {
    CloseGpu();
    return false;
  }
  ShapeProgram& s = gpu.shape;
  s.mvp = glGetUniformLocation(s.id, "uMvp");
  s.normal = glGetUniformLocation(s.id, "uNormal");
  s.color = glGetUniformLocation(s.id, "uColor");
  s.lit = glGetUniformLocation(s.id, "uLit");
  s.sun = glGetUniformLocation(s.id, "uSun");
  DiscProgram& d = gpu.disc;
  d.mvp = glGetUniformLocation(d.id, "uMvp");
  d.color = glGetUniformLocation(d.id, "uColor");
  d.rimColor = glGetUniformLocation(d.id, "uRimColor");
  d.edges = glGetUniformLocation(d.id, "uEdges");
  // glUniform writes to the program in use, hence the bind. The value stays with the program, so
  // the sun is set here once and not per draw; it points from the surface towards the light and
  // must be unit length for the shader's dot product.
  glUseProgram(s.id);
  const glm::vec3 sun = glm::normalize(glm::vec3(-0.45f, 1.0f, -0.35f));
  glUniform3f(s.sun, sun.x, sun.y, sun.z);
  glUseProgram(0);

  glGenVertexArrays(1, &gpu.meshVao);
  glGenBuffers(1, &gpu.meshVertices);
  glGenBuffers(1, &gpu.meshIndices);
  glBindVertexArray(gpu.meshVao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.meshVertices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.meshIndices);
  VertexLayout();
  glGenVertexArrays(1, &gpu.streamVao);
  glGenBuffers(1, &gpu.streamVertices);
  glBindVertexArray(gpu.streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.streamVertices);
  VertexLayout();
  // The vertex array is released so that later index buffer bindings cannot change it.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // The new buffers are empty, so the next DrawFrame has to upload.
  gpu.uploadedStore = nullptr;
  gpu.open = true;
  return true;
}

// Also works on a half-opened state, since GL ignores deletes of name 0. The context that made the
// objects must be current; resetting the struct lets OpenGpu start afresh.
void CloseGpu() {
  if (gpu.shape.id) glDeleteProgram(gpu.shape.id);
  if (gpu.disc.id) glDeleteProgram(gpu.disc.id);
  const GLuint buffers[] = {gpu.meshVertices, gpu.meshIndices, gpu.streamVertices};
  glDeleteBuffers(3, buffers);
  const GLuint arrays[] = {gpu.meshVao, gpu.streamVao};
  glDeleteVertexArrays(2, arrays);
  gpu = Gpu{};
}

void DrawFrame(const FrameList& frame, glm::ivec2 viewport) {
  glViewport(0, 0, viewport.x, viewport.y);
  const glm::vec4 sky = frame.clearColor();
  glClearColor(sky.x, sky.y, sky.z, sky.w);
  // glClear obeys the depth mask, so with writes left off the old depths would survive the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!gpu.open || frame.commands().empty()) return;
  Upload(frame.meshes());
  // The stream's vertex array already refers to this buffer by name, so giving it new storage
  // needs no new layout.
  glBindBuffer(GL_ARRAY_BUFFER, gpu.streamVertices);
  // A new store every frame: the driver need not wait for last frame's draws to finish with it.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.stream().size() * sizeof(Vertex)), frame.stream().data(),
               GL_STREAM_DRAW);
  // A later draw at equal depth passes the test, so recorded order decides which of two such
  // surfaces shows.
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Negative values pull towards the camera; this takes effect only for draws that have kOffset
  // set.
  glPolygonOffset(-2.0f, -2.0f);
  State state;
  // Zero stands for nothing bound yet, so the first command binds both its program and its vertex
  // array.
  GLuint program = 0, vao = 0;
  const glm::mat4& viewProjection = frame.viewProjection();
  for (const DrawCommand& c : frame.commands()) {
    state.Apply(c, Mirrored(c.model));
    const GLuint wantedVao = (c.flags & kStream) ? gpu.streamVao : gpu.meshVao;
    if (wantedVao != vao) glBindVertexArray(vao = wantedVao);
    const glm::mat4 mvp = (c.flags & kScreen) ? c.model : viewProjection * c.model;
    if (c.program == Program::Disc) {
      if (program != gpu.disc.id) glUseProgram(program = gpu.disc.id);
      glUniformMatrix4fv(gpu.disc.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
      glUniform4fv(gpu.disc.color, 1, glm::value_ptr(c.color));
      glUniform4fv(gpu.disc.rimColor, 1, glm::value_ptr(c.rimColor));
      glUniform2fv(gpu.disc.edges, 1, glm::value_ptr(c.edges));
    } else {
      if (program != gpu.shape.id) glUseProgram(program = gpu.shape.id);
      glUniformMatrix4fv(gpu.shape.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
      glUniform4fv(gpu.shape.color, 1, glm::value_ptr(c.color));
      const bool lit = (c.flags & kLit) != 0;
      glUniform1i(gpu.shape.lit, lit ? 1 : 0);
      // Uses the model matrix without the camera, as the sun's direction is in world space. Unlit
      // draws skip it because the shader reads uNormal only when uLit is set.
      if (lit) glUniformMatrix3fv(gpu.shape.normal, 1, GL_FALSE, glm::value_ptr(NormalMatrix(c.model)));
    }
    const GLenum mode = (c.flags & kLineStrip) ? GL_LINE_STRIP : (c.flags & kLines) ? GL_LINES : GL_TRIANGLES;
    // `first` counts vertices for a stream draw but indices for a mesh, where GL wants a byte
    // offset: index 36 starts at byte 144.
    if (c.flags & kStream)
      glDrawArrays(mode, GLint(c.first), GLsizei(c.count));
    else
      glDrawElements(mode, GLsizei(c.count), GL_UNSIGNED_INT, reinterpret_cast<void*>(size_t(c.first) * 4));
  }
  // Puts back plain settings so that whatever draws next in this context does not inherit the last
  // command's.
  glBindVertexArray(0);
  glUseProgram(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glFrontFace(GL_CCW);
  glLineWidth(1.0f);
}

// glGetString gives null when it fails, and "?" stands in for that.
std::string GpuName() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "?";
}

// Fills `rgb` with tightly packed rows, top row first, and drops alpha. An empty size returns
// false and leaves `rgb` as it was.
bool ReadFrame(glm::ivec2 size, std::vector<unsigned char>& rgb) {
  if (size.x <= 0 || size.y <= 0) return false;
  // RGBA is the one format every ES 3 implementation reads back.
  std::vector<unsigned char> rgba(size_t(size.x) * size_t(size.y) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reads the default framebuffer's back buffer, so call it after drawing and before the buffers
  // are swapped, when its contents are still defined.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  rgb.resize(size_t(size.x) * size_t(size.y) * 3);
  for (int y = 0; y < size.y; ++y) {
    // GL returns the bottom row first, so rows are flipped: at a height of 3, output row 0 comes
    // from row 2.
    const unsigned char* from = rgba.data() + size_t(size.y - 1 - y) * size_t(size.x) * 4;
    unsigned char* to = rgb.data() + size_t(y) * size_t(size.x) * 3;
    for (int x = 0; x < size.x; ++x, from += 4, to += 3) std::copy_n(from, 3, to);
  }
  return true;
}

}  // namespace hushwing::renderer
