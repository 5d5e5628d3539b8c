// The recorded frame: the unit shape meshes and how a frame keeps them and its draws.
#include "app/renderer/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/renderer/shapes.h"

using namespace hushwing::renderer;

namespace {

// +1 or -1: which way a triangle winds about the normals its vertices carry; 0 for no area.
int Winding(const MeshData& m, size_t first) {
  const Vertex &a = m.vertices[m.indices[first]], &b = m.vertices[m.indices[first + 1]],
               &c = m.vertices[m.indices[first + 2]];
  const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
  if (glm::length(face) < 1e-6f) return 0;
  const float along = glm::dot(face, a.normal + b.normal + c.normal);
  return along > 0.0f ? 1 : -1;
}

// Culling drops the faces that wind the other way round, so every closed shape must wind as the
// box does, or faces facing the camera vanish.
TEST(UnitMeshes, EveryClosedShapeWindsTheSameWayRound) {
  const MeshData box = UnitBox();
  const int expected = Winding(box, 0);
  ASSERT_NE(expected, 0);
  const std::pair<std::string, std::function<MeshData()>> shapes[] = {
      {"box", UnitBox},
      {"coarse ball", [] { return UnitBall(3, 4); }},
      {"fine ball", [] { return UnitBall(10, 20); }},
      {"tube", [] { return UnitTaper(16, 1.0f, true); }},
      {"taper", [] { return UnitTaper(8, 0.4f, true); }},
      {"cone", [] { return UnitTaper(6, 0.0f, true); }},
  };
  for (const auto& [name, build] : shapes) {
    SCOPED_TRACE(name);
    const MeshData mesh = build();
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    int wound = 0;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
      ASSERT_LT(mesh.indices[i + 2], mesh.vertices.size());
      const int w = Winding(mesh, i);
      if (w == 0) continue;  // the poles' and the apex's slivers
      EXPECT_EQ(w, expected) << "triangle " << i / 3;
      ++wound;
    }
    EXPECT_GT(wound, 0);
  }
}

TEST(MeshStore, BuildsEachMeshOnceAndKeepsIt) {
  MeshStore store;
  int builds = 0;
  auto build = [&] {
    ++builds;
    return UnitBox();
  };
  const MeshRange first = store.Get(MeshStore::Key(1, 0), false, build);
  const uint32_t version = store.version();
  const MeshRange again = store.Get(MeshStore::Key(1, 0), false, build);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(store.version(), version);
  EXPECT_EQ(again.first, first.first);
  EXPECT_EQ(again.count, 36u);
  const MeshRange other = store.Get(MeshStore::Key(1, 0, 0.5f), false, build);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(other.first, first.first + first.count);  // appended after the first
  EXPECT_EQ(store.indices()[other.first], 24u);       // and indexing its own vertices
}

// Drawn the way the world is: a steady frame records into the buffers the last one left, so it
// allocates nothing, and it asks for no new mesh.
TEST(FrameList, ASteadyFrameReusesItsBuffersAndMeshes) {
  FrameList frame;
  auto record = [&] {
    frame.Begin(glm::mat4(1.0f), glm::vec4(0.5f));
    ShapesInto(&frame);
    SetPassFlags(0);
    BeginModel(glm::vec3(1, 0, 2), glm::quat(1, 0, 0, 0));
    Box(glm::vec3(0.0f), glm::vec3(0.5f), Color(1, 0, 0, 1));
    Ball(glm::vec3(0, 1, 0), glm::vec3(0.3f), Color(0, 1, 0, 1));
    Tube(glm::vec3(0.0f), glm::vec3(0, 1, 0), 0.1f, 0.2f, Color(0, 0, 1, 1));
    EndModel();
    SetPassFlags(kBlend | kNoDepthWrite | kOffset);
    Shadow(glm::vec3(0.0f), 0.4f, 0.5f, Color(0, 0, 0, 0.35f), Color(0, 0, 0, 0.15f));
    const glm::vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    LineStrip(points, {});
    ScreenWash(Color(1, 0, 0, 0.2f));
    ShapesInto(nullptr);
  };
  record();
  ASSERT_EQ(frame.commands().size(), 6u);
  EXPECT_EQ(frame.commands()[0].flags & (kLit | kBlend), kLit);
  EXPECT_EQ(frame.commands()[3].program, Program::Disc);
  EXPECT_EQ(frame.commands()[3].flags & kOffset, kOffset);
  EXPECT_EQ(frame.commands()[3].edges.y, 0.8f);  // the shadow's core ends at four fifths of its rim
  EXPECT_EQ(frame.commands()[4].flags & (kStream | kLineStrip), kStream | kLineStrip);
  EXPECT_EQ(frame.stream().size(), 3u);
  EXPECT_EQ(frame.stream()[1].position, glm::vec3(1, 0, 0));  // streamed in world units
  const uint32_t meshes = frame.meshes().version();
  const auto* commands = frame.commands().data();
  const auto* stream = frame.stream().data();
  record();
  EXPECT_EQ(frame.commands().size(), 6u);
  EXPECT_EQ(frame.meshes().version(), meshes);
  EXPECT_EQ(frame.commands().data(), commands);
  EXPECT_EQ(frame.stream().data(), stream);
}

}  // namespace
