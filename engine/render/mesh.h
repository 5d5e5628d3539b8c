// Meshes built by code (vision cones, sensor wedges) and the component that holds one.
//
// Setting data copies into the mesh's own vectors, whose capacity is kept across Clear and
// re-sets: a mesh rebuilt every frame stops allocating once it has grown to its largest size.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.h"

namespace engine {

template <typename T>
class TypeBuilder;

class Mesh {
 public:
  std::string name;

  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<int>& triangles() const { return triangles_; }
  // Empty, or one per vertex.
  const std::vector<glm::vec3>& normals() const { return normals_; }
  int vertexCount() const { return int(vertices_.size()); }

  // Each returns false, logs why and changes nothing when the data does not fit the mesh:
  // fewer vertices than the triangles use, an index count not a multiple of 3 or an index out of
  // range, or normals whose count is not the vertex count.
  bool SetVertices(std::span<const glm::vec3> vertices);
  bool SetTriangles(std::span<const int> triangles);
  bool SetNormals(std::span<const glm::vec3> normals);
  // Area-weighted face normals per vertex; a vertex on no triangle of any area gets (0, 0, 0).
  void RecalculateNormals();
  // A flat fan of `vertexCount` vertices around vertex 0, triangles (0, k, k + 1), every vertex
  // with the one normal (none without a triangle); the caller writes the vertices in place, into
  // the span returned, before the mesh is read. For meshes rebuilt each frame, such as vision
  // cones: the indices are valid by construction, so nothing is checked, and the indices and
  // normals already written are kept.
  std::span<glm::vec3> SetFan(size_t vertexCount, glm::vec3 normal);
  // Drops vertices, triangles and normals; keeps the name and the capacity.
  void Clear();

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<int> triangles_;
  std::vector<glm::vec3> normals_;
  size_t fanTriangles_ = 0;  // leading triangles known to be in fan order
  size_t fanNormals_ = 0;    // leading normals known to be fanNormal_
  glm::vec3 fanNormal_{0.0f};
};

// Holds the mesh a renderer on the same object draws. Meshes are shared, not copied.
class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  static void Register(TypeBuilder<MeshFilter>& type);
};

}  // namespace engine
