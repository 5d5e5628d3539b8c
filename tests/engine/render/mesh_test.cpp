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
