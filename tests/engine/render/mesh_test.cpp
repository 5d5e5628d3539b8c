/*
 * Checks that a mesh turns a triangle fan into vertices, indices and normals, and that refused
 * input leaves it as it was. The first test feeds the arrays in by hand, then clears and refills
 * the mesh. The second drives one mesh through a table of steps, so each fan is built over what
 * the step before it left.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/mesh.h"
#include "world_fixture.h"

using namespace engine;

using MeshTest = hushwing::testing::EngineTest;

TEST_F(MeshTest, FanNormalsPointUpAndBadIndicesChangeNothing) {
  Mesh mesh;
  mesh.name = "View Mesh";
  // Both triangles wind so that their cross product points up: (-1, 0, 1) x (0, 0, 1.4) = (0, 1.4,
  // 0).
  const glm::vec3 fan[] = {{0, 0, 0}, {-1, 0, 1}, {0, 0, 1.4f}, {1, 0, 1}};
  const int triangles[] = {0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(mesh.SetVertices(fan));
  ASSERT_TRUE(mesh.SetTriangles(triangles));
  mesh.RecalculateNormals();
  ASSERT_EQ(mesh.normals().size(), 4u);
  for (const glm::vec3& n : mesh.normals()) { EXPECT_NEAR(n.y, 1.0f, 1e-6f); }

  // Index 4 is one past the last of the four vertices.
  const int outOfRange[] = {0, 1, 4};
  const int notTriangles[] = {0, 1};
  EXPECT_FALSE(mesh.SetTriangles(outOfRange));
  EXPECT_FALSE(mesh.SetTriangles(notTriangles));
  const glm::vec3 two[] = {{0, 0, 0}, {1, 0, 0}};
  EXPECT_FALSE(mesh.SetVertices(two));  // the triangles still use vertex 3
  EXPECT_EQ(mesh.vertexCount(), 4);
  EXPECT_EQ(mesh.triangles().size(), 6u);
  // One error for each of the three refused calls above.
  EXPECT_EQ(log->Count(LogType::Error), 3u);

  // Rebuilt after Clear, the mesh reuses its storage.
  const glm::vec3* storage = mesh.vertices().data();
  mesh.Clear();
  EXPECT_EQ(mesh.vertexCount(), 0);
  EXPECT_EQ(mesh.name, "View Mesh");
  // Accepted now because Clear also dropped the triangles that used vertex 3.
  ASSERT_TRUE(mesh.SetVertices(two));
  EXPECT_EQ(mesh.vertices().data(), storage);
}

TEST_F(MeshTest, FanKeepsItsLayoutAsItGrowsAndShrinks) {
  Mesh mesh;
  // The fan's first triangle reversed, so a leftover index fails the checks below. It needs at
  // least three vertices in place.
  const int other[] = {0, 2, 1};
  const glm::vec3 up(0, 1, 0), down(0, -1, 0), side(1, 0, 0);
  // Sizes in an order that shrinks below what was written and grows past it again, the normal
  // turning over on the way; a plain triangle list or normals set in between must not leave
  // their values behind.
  enum Op { kFan, kTriangles, kNormals };
  struct Step {
    int count;
    glm::vec3 normal;
    Op op = kFan;
  };
  const Step steps[] = {{6, up}, {3, up},   {9, up}, {2, up},   {0, up},          {7, down}, {8, down},
                        {5, up}, {0, up, kTriangles}, {5, up}, {5, side, kNormals}, {5, up},   {6, up}};
  for (const Step& step : steps) {
    SCOPED_TRACE(&step - steps);
    if (step.op == kTriangles) {
      ASSERT_TRUE(mesh.SetTriangles(other));
      continue;
    }
    if (step.op == kNormals) {
      ASSERT_TRUE(mesh.SetNormals(std::vector<glm::vec3>(size_t(mesh.vertexCount()), step.normal)));
      continue;
    }
    // The positions are written through the returned span, and the last loop checks that they
    // reached the mesh.
    const std::span<glm::vec3> fan = mesh.SetFan(size_t(step.count), step.normal);
    ASSERT_EQ(fan.size(), size_t(step.count));
    for (int k = 0; k < step.count; ++k) fan[size_t(k)] = {std::sin(0.3f * float(k)), 0, std::cos(0.3f * float(k))};
    // Six points give 4 triangles and 12 indices; two or none give 0.
    const int triangles = std::max(step.count - 2, 0);
    ASSERT_EQ(mesh.triangles().size(), size_t(triangles) * 3);
    for (int k = 0; k < triangles; ++k) {
      EXPECT_EQ(mesh.triangles()[size_t(k) * 3], 0);
      EXPECT_EQ(mesh.triangles()[size_t(k) * 3 + 1], k + 1);
      EXPECT_EQ(mesh.triangles()[size_t(k) * 3 + 2], k + 2);
    }
    ASSERT_EQ(mesh.normals().size(), size_t(step.count));
    // Without a triangle the normals are expected to be zero, whatever normal was passed.
    for (const glm::vec3& n : mesh.normals()) EXPECT_EQ(n, triangles ? step.normal : glm::vec3(0.0f));
    ASSERT_EQ(mesh.vertexCount(), step.count);
    for (int k = 0; k < step.count; ++k) EXPECT_EQ(mesh.vertices()[size_t(k)], fan[size_t(k)]);
  }
}
