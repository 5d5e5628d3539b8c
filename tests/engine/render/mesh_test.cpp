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
  const glm::vec3 fan[] = {{0, 0, 0}, {-1, 0, 1}, {0, 0, 1.4f}, {1, 0, 1}};
  const int triangles[] = {0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(mesh.SetVertices(fan));
  ASSERT_TRUE(mesh.SetTriangles(triangles));
  mesh.RecalculateNormals();
  ASSERT_EQ(mesh.normals().size(), 4u);
  for (const glm::vec3& n : mesh.normals()) { EXPECT_NEAR(n.y, 1.0f, 1e-6f); }

  const int outOfRange[] = {0, 1, 4};
  const int notTriangles[] = {0, 1};
  EXPECT_FALSE(mesh.SetTriangles(outOfRange));
  EXPECT_FALSE(mesh.SetTriangles(notTriangles));
  const glm::vec3 two[] = {{0, 0, 0}, {1, 0, 0}};
  EXPECT_FALSE(mesh.SetVertices(two));  // the triangles still use vertex 3
  EXPECT_EQ(mesh.vertexCount(), 4);
  EXPECT_EQ(mesh.triangles().size(), 6u);
  EXPECT_EQ(log->Count(LogType::Error), 3u);

  // Rebuilt after Clear, the mesh reuses its storage.
  const glm::vec3* storage = mesh.vertices().data();
  mesh.Clear();
  EXPECT_EQ(mesh.vertexCount(), 0);
  EXPECT_EQ(mesh.name, "View Mesh");
  ASSERT_TRUE(mesh.SetVertices(two));
  EXPECT_EQ(mesh.vertices().data(), storage);
}

TEST_F(MeshTest, FanKeepsItsLayoutAsItGrowsAndShrinks) {
  Mesh mesh;
  const int other[] = {0, 2, 1};
  const glm::vec3 up(0, 1, 0);
  // Sizes in an order that shrinks below what was written and grows past it again; a plain
  // triangle list in between must not leave its indices behind.
  for (int count : {6, 3, 9, 2, 0, 7, -1, 5}) {
    SCOPED_TRACE(count);
    if (count < 0) {
      ASSERT_TRUE(mesh.SetTriangles(other));
      continue;
    }
    std::vector<glm::vec3> fan(size_t(count), glm::vec3(0.0f));
    for (int k = 1; k < count; ++k) fan[size_t(k)] = {std::sin(0.3f * float(k)), 0, std::cos(0.3f * float(k))};
    mesh.SetFan(fan, up);
    const int triangles = std::max(count - 2, 0);
    ASSERT_EQ(mesh.triangles().size(), size_t(triangles) * 3);
    for (int k = 0; k < triangles; ++k) {
      EXPECT_EQ(mesh.triangles()[size_t(k) * 3], 0);
      EXPECT_EQ(mesh.triangles()[size_t(k) * 3 + 1], k + 1);
      EXPECT_EQ(mesh.triangles()[size_t(k) * 3 + 2], k + 2);
    }
    ASSERT_EQ(mesh.normals().size(), size_t(count));
    for (const glm::vec3& n : mesh.normals()) EXPECT_EQ(n, triangles ? up : glm::vec3(0.0f));
    EXPECT_EQ(mesh.vertexCount(), count);
  }
}
