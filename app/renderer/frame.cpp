/*
 * Builds the unit shapes as vertex and index lists, and records a frame as draw commands that
 * refer to ranges of them. A mesh enters the store once and stays there, so the range it got
 * remains valid from frame to frame. Begin empties the commands and the stream but not the store,
 * and the draws that follow keep their recorded order. Geometry that changes goes into the stream
 * instead, as plain vertices without indices.
 */
#include "app/renderer/frame.h"

#include <cmath>
#include <cstring>

namespace hushwing::renderer {

namespace {

constexpr float kPi = 3.14159265f;

// Splits the quad along its a-c diagonal, so a to d must run round the outline and both triangles
// wind the same way.
void Quad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

uint32_t Add(MeshData& m, glm::vec3 position, glm::vec3 normal) {
  m.vertices.push_back({position, normal, glm::vec4(1.0f)});
  return uint32_t(m.vertices.size() - 1);
}

// The bits of `i` pick the sides: bit 0 is x, bit 1 is y and bit 2 is z, so 5 gives (1, -1, 1).
glm::vec3 Corner(int i) { return {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f}; }

}  // namespace

MeshData UnitBox() {
  // Each face's corners clockwise seen from outside, as the balls' and tubes' faces wind; four
  // vertices a face so that each face takes its own normal.
  static constexpr int kFaces[6][4] = {{1, 5, 7, 3}, {0, 2, 6, 4}, {2, 3, 7, 6},
                                       {0, 4, 5, 1}, {4, 6, 7, 5}, {0, 1, 3, 2}};
  static constexpr glm::vec3 kNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  MeshData m;
  for (int f = 0; f < 6; ++f) {
    uint32_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = Add(m, Corner(kFaces[f][k]), kNormals[f]);
    Quad(m, v[0], v[1], v[2], v[3]);
  }
  return m;
}

MeshData UnitBoxEdges() {
  MeshData m;
  for (int i = 0; i < 8; ++i) Add(m, Corner(i), glm::vec3(0, 1, 0));
  // Each edge joins two corners that differ in one bit and is added from the end where that bit is
  // clear: corner 0 starts three edges, corner 7 none, twelve in all.
  for (uint32_t i = 0; i < 8; ++i)
    for (uint32_t bit : {1u, 2u, 4u})
      if (!(i & bit)) m.indices.insert(m.indices.end(), {i, i | bit});
  return m;
}

MeshData UnitBall(int stacks, int slices) {
  MeshData m;
  for (int s = 0; s < stacks; ++s) {
    const float a0 = kPi * float(s) / float(stacks) - kPi / 2, a1 = kPi * float(s + 1) / float(stacks) - kPi / 2;
    const uint32_t row = uint32_t(m.vertices.size());
    // The last column repeats the first at the full turn, so the quad at k = slices - 1 needs no
    // wrap back to zero.
    for (int k = 0; k <= slices; ++k) {
      const float b = 2 * kPi * float(k) / float(slices);
      for (float a : {a1, a0}) {
        const glm::vec3 n(std::cos(a) * std::cos(b), std::sin(a), std::cos(a) * std::sin(b));
        // On a unit sphere the position is also the normal.
        Add(m, n, n);
      }
    }
    // A strip of quads, each (upper k, lower k, lower k+1, upper k+1) in strip order.
    for (uint32_t k = 0; k < uint32_t(slices); ++k) {
      const uint32_t v = row + 2 * k;
      Quad(m, v, v + 1, v + 3, v + 2);
    }
  }
  return m;
}

MeshData UnitTaper(int slices, float endRadius, bool caps) {
  MeshData m;
  const float slope = 1.0f - endRadius;  // the side's normal leans towards the narrow end
  for (int k = 0; k <= slices; ++k) {
    const float t = 2 * kPi * float(k) / float(slices);
    const glm::vec3 out(std::cos(t), std::sin(t), 0.0f);
    // The side falls by `slope` in radius over a length of 1, so (1, slope) in radius and z is
    // square to it. It is not unit length; the shape shader normalises it.
    const glm::vec3 normal = out + glm::vec3(0, 0, slope);
    Add(m, out, normal);
    Add(m, out * endRadius + glm::vec3(0, 0, 1), normal);
  }
  for (uint32_t k = 0; k < uint32_t(slices); ++k) Quad(m, 2 * k, 2 * k + 1, 2 * k + 3, 2 * k + 2);
  if (!caps) return m;
  // The rim runs round one way at the start and the other at the end, so both caps wind as the
  // side does.
  struct Cap {
    float z, radius;
    bool backwards;
  };
  for (const Cap& cap : {Cap{0.0f, 1.0f, false}, Cap{1.0f, endRadius, true}}) {
    // A cone's point has no area to cap.
    if (cap.radius <= 0.0f) continue;
    const glm::vec3 normal(0, 0, cap.z > 0.0f ? 1.0f : -1.0f);
    const uint32_t centre = Add(m, glm::vec3(0, 0, cap.z), normal);
    for (int i = 0; i <= slices; ++i) {
      const int k = cap.backwards ? slices - i : i;
      const float t = 2 * kPi * float(k) / float(slices);
      Add(m, glm::vec3(std::cos(t) * cap.radius, std::sin(t) * cap.radius, cap.z), normal);
    }
    for (uint32_t i = 0; i < uint32_t(slices); ++i)
      m.indices.insert(m.indices.end(), {centre, centre + 1 + i, centre + 2 + i});
  }
  return m;
}

MeshData UnitQuad() {
  MeshData m;
  for (glm::vec3 p : {glm::vec3(-1, 0, -1), glm::vec3(1, 0, -1), glm::vec3(1, 0, 1), glm::vec3(-1, 0, 1)})
    Add(m, p, glm::vec3(0, 1, 0));
  Quad(m, 0, 1, 2, 3);
  return m;
}

MeshData ScreenQuad() {
  MeshData m;
  for (glm::vec3 p : {glm::vec3(-1, -1, 0), glm::vec3(1, -1, 0), glm::vec3(1, 1, 0), glm::vec3(-1, 1, 0)})
    Add(m, p, glm::vec3(0, 0, 1));
  Quad(m, 0, 1, 2, 3);
  return m;
}

MeshData UnitArrow() {
  MeshData m;
  for (glm::vec3 p : {glm::vec3(0, 0, 1), glm::vec3(0.3f, 0, 0), glm::vec3(-0.3f, 0, 0)}) Add(m, p, glm::vec3(0, 1, 0));
  m.indices = {0, 1, 2};
  return m;
}

uint64_t MeshStore::Key(uint32_t kind, uint32_t detail, float parameter) {
  uint32_t bits;  // std::bit_cast, which the browser build's libc++ 14 lacks
  std::memcpy(&bits, &parameter, sizeof bits);
  // Kind takes the top 8 bits, detail the next 24 and the parameter's bit pattern the low 32.
  // Higher bits of kind and detail are cut off, so kind 256 would share its keys with kind 0.
  return (uint64_t(kind & 0xff) << 56) | (uint64_t(detail & 0xffffff) << 32) | bits;
}

MeshRange MeshStore::Add(uint64_t key, bool lines, const MeshData& mesh) {
  const uint32_t base = uint32_t(vertices_.size());
  vertices_.insert(vertices_.end(), mesh.vertices.begin(), mesh.vertices.end());
  const MeshRange range{uint32_t(indices_.size()), uint32_t(mesh.indices.size()), lines};
  // Indices are shifted to where the mesh's vertices landed: after a box of 24 vertices, index 0
  // of the next mesh becomes 24.
  for (uint32_t i : mesh.indices) indices_.push_back(base + i);
  ranges_.emplace(key, range);
  ++version_;
  return range;
}

void FrameList::Begin(const glm::mat4& viewProjection, glm::vec4 clearColor) {
  viewProjection_ = viewProjection;
  clearColor_ = clearColor;
  commands_.clear();
  stream_.clear();
}

void FrameList::Draw(const MeshRange& mesh, const glm::mat4& model, glm::vec4 color, uint16_t flags) {
  if (mesh.count == 0) return;
  DrawCommand& c = commands_.emplace_back();
  c.model = model;
  c.color = color;
  c.first = mesh.first;
  c.count = mesh.count;
  c.flags = uint16_t(flags | (mesh.lines ? kLines : 0));
}

// The span points into the stream, and the next call may move that storage, so fill it before
// asking for more. A count of zero records no draw and returns an empty span.
std::span<Vertex> FrameList::StreamVertices(size_t count, uint16_t flags) {
  const size_t first = stream_.size();
  stream_.resize(first + count);
  if (count > 0) {
    DrawCommand& c = commands_.emplace_back();
    c.first = uint32_t(first);
    c.count = uint32_t(count);
    c.flags = uint16_t(flags | kStream);
  }
  return std::span<Vertex>(stream_).subspan(first, count);
}

void FrameList::DrawStream(std::span<const Vertex> vertices, uint16_t flags) {
  // The source must not lie in this frame's own stream, as growing it can move the vertices before
  // they are copied.
  const std::span<Vertex> to = StreamVertices(vertices.size(), flags);
  std::copy(vertices.begin(), vertices.end(), to.begin());
}

void FrameList::DrawDisc(const MeshRange& quad, const glm::mat4& model, glm::vec4 color, glm::vec4 rimColor,
                         glm::vec2 edges, uint16_t flags) {
  DrawCommand& c = commands_.emplace_back();
  c.model = model;
  c.color = color;
  c.rimColor = rimColor;
  c.edges = edges;
  c.first = quad.first;
  c.count = quad.count;
  c.program = Program::Disc;
  c.flags = flags;
}

}  // namespace hushwing::renderer
