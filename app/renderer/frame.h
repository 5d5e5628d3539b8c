// A frame of the world as a list of draws, recorded on the CPU and handed to the GPU in one go
// (gpu.h). Shapes are meshes built once, in unit size, and drawn with a transform and a colour
// each; geometry that changes every frame (vision cones, sparks) goes into the frame's stream.
// Nothing here calls OpenGL, so it is the same on every front-end and tests can read it.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace hushwing::renderer {

// One vertex layout for every mesh: static meshes leave the colour white and take it per draw.
struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec4 color{1.0f};
};

// CPU-side geometry of one mesh: triangles, or line pairs.
struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
};

// The unit shapes, each wound the same way round seen from outside.
MeshData UnitBox();       // the cube from -1 to 1
MeshData UnitBoxEdges();  // its twelve edges as line pairs
// The ellipsoid of radius 1 cut into `stacks` bands of `slices` sides.
MeshData UnitBall(int stacks, int slices);
// A tube along +z from 0 to 1, radius 1 at z = 0 and `endRadius` (0 to 1) at z = 1, capped at
// each end with a radius above 0 when `caps` is set.
MeshData UnitTaper(int slices, float endRadius, bool caps);
MeshData UnitQuad();    // the square from -1 to 1 in the ground plane (x, z), facing up
MeshData ScreenQuad();  // the square from -1 to 1 in x, y: the whole screen in clip space
MeshData UnitArrow();   // a flat triangle pointing along +z, one long and 0.3 to each side

// Where a mesh sits in the frame's shared index buffer.
struct MeshRange {
  uint32_t first = 0, count = 0;
  bool lines = false;
};

// Every shape mesh the frames have used, appended to shared buffers the first time it is asked
// for and kept: a steady frame asks only for meshes it already has.
class MeshStore {
 public:
  // The mesh under `key` (see Key), built by `build` the first time.
  template <typename Build>
  MeshRange Get(uint64_t key, bool lines, Build build) {
    if (auto found = ranges_.find(key); found != ranges_.end()) return found->second;
    return Add(key, lines, build());
  }
  static uint64_t Key(uint32_t kind, uint32_t detail, float parameter = 0.0f);

  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  // Bumped whenever a mesh is added, so the GPU copy knows to catch up.
  uint32_t version() const { return version_; }

 private:
  MeshRange Add(uint64_t key, bool lines, const MeshData& mesh);
  std::unordered_map<uint64_t, MeshRange> ranges_;
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  uint32_t version_ = 0;
};

enum class Program : uint8_t {
  Shape,  // lit or flat colour from the vertex shader
  Disc,   // a quad cut to a disc with a rim (blob shadows, rings), in the fragment shader
};

// What a draw does besides its geometry. Combined as bits.
enum DrawFlags : uint16_t {
  kLit = 1 << 0,           // the sun and the sky light it; else its colour as it is
  kCull = 1 << 1,          // faces turned away are not drawn (closed shapes in the opaque pass)
  kBlend = 1 << 2,         // alpha blended
  kNoDepthWrite = 1 << 3,  // translucent: tested against depth, never written
  kOffset = 1 << 4,        // pulled towards the camera, to sit on a surface without fighting it
  kScreen = 1 << 5,        // the transform is the whole clip-space one (no camera), no depth test
  kStream = 1 << 6,        // vertices of the frame's stream, not a shape mesh
  kLines = 1 << 7,         // line pairs
  kLineStrip = 1 << 8,     // one connected line
  kWide = 1 << 9,          // lines two pixels wide
};

struct DrawCommand {
  glm::mat4 model{1.0f};
  glm::vec4 color{1.0f};
  glm::vec4 rimColor{0.0f};  // Disc: the colour between the edge and the rim
  glm::vec2 edges{0.0f};     // Disc: where it starts and where the rim starts, over the rim radius
  uint32_t first = 0, count = 0;
  Program program = Program::Shape;
  uint16_t flags = 0;
};

// A frame being recorded: the camera, the draws in order and the streamed vertices. Cleared and
// filled again every frame; its vectors keep their capacity, so a steady frame does not allocate.
class FrameList {
 public:
  void Begin(const glm::mat4& viewProjection, glm::vec4 clearColor);
  // A draw of a shape mesh.
  void Draw(const MeshRange& mesh, const glm::mat4& model, glm::vec4 color, uint16_t flags);
  // A draw of `vertices` (world space), copied into the stream.
  void DrawStream(std::span<const Vertex> vertices, uint16_t flags);
  // Room for `count` vertices in the stream for a draw; fill them before the frame ends.
  std::span<Vertex> StreamVertices(size_t count, uint16_t flags);
  void DrawDisc(const MeshRange& quad, const glm::mat4& model, glm::vec4 color, glm::vec4 rimColor, glm::vec2 edges,
                uint16_t flags);

  const glm::mat4& viewProjection() const { return viewProjection_; }
  glm::vec4 clearColor() const { return clearColor_; }
  const std::vector<DrawCommand>& commands() const { return commands_; }
  const std::vector<Vertex>& stream() const { return stream_; }
  MeshStore& meshes() { return meshes_; }
  const MeshStore& meshes() const { return meshes_; }

 private:
  glm::mat4 viewProjection_{1.0f};
  glm::vec4 clearColor_{0.0f};
  std::vector<DrawCommand> commands_;
  std::vector<Vertex> stream_;
  MeshStore meshes_;
};

}  // namespace hushwing::renderer
