/*
 * Fills a mesh's arrays, checking supplied data against what the mesh already holds, so vertices
 * go in before the triangles that index them and the normals that must match their count. SetFan
 * skips the checks because it makes its own indices. Two counters remember how many leading
 * triangles and normals still hold what SetFan wrote; code here that writes those arrays another
 * way sets the matching counter to 0.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine {

namespace {
// The -1 for no triangles is below any vertex count, so a mesh without triangles accepts even an
// empty vertex array.
int HighestIndex(const std::vector<int>& triangles) {
  return triangles.empty() ? -1 : *std::max_element(triangles.begin(), triangles.end());
}
}  // namespace

bool Mesh::SetVertices(std::span<const glm::vec3> vertices) {
  if (int(vertices.size()) <= HighestIndex(triangles_)) {
    Debug::LogError("Mesh.vertices is too small. The supplied vertex array has fewer vertices (" +
                    std::to_string(vertices.size()) +
                    ") than are referenced by the triangles array. Clear the mesh first.");
    return false;
  }
  // A new vertex count drops the normals; with the same count they stay as they were, even if the
  // vertices moved.
  if (vertices.size() != vertices_.size()) normals_.clear(), fanNormals_ = 0;
  vertices_.assign(vertices.begin(), vertices.end());
  return true;
}

bool Mesh::SetTriangles(std::span<const int> triangles) {
  if (triangles.size() % 3 != 0) {
    Debug::LogError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3 (got " +
                    std::to_string(triangles.size()) + ").");
    return false;
  }
  for (int index : triangles)
    if (index < 0 || index >= vertexCount()) {
      Debug::LogError("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: " +
                      std::to_string(triangles.size()) + ", VertexCount: " + std::to_string(vertexCount()));
      return false;
    }
  triangles_.assign(triangles.begin(), triangles.end());
  fanTriangles_ = 0;
  return true;
}

bool Mesh::SetNormals(std::span<const glm::vec3> normals) {
  if (normals.size() != vertices_.size()) {
    Debug::LogError(
        "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array (" +
        std::to_string(normals.size()) + " for " + std::to_string(vertices_.size()) + " vertices).");
    return false;
  }
  normals_.assign(normals.begin(), normals.end());
  fanNormals_ = 0;
  return true;
}

void Mesh::RecalculateNormals() {
  fanNormals_ = 0;
  normals_.assign(vertices_.size(), glm::vec3(0.0f));
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    const int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    // Unnormalised cross product: larger triangles weigh more.
    const glm::vec3 n =
        glm::cross(vertices_[size_t(b)] - vertices_[size_t(a)], vertices_[size_t(c)] - vertices_[size_t(a)]);
    normals_[size_t(a)] += n;
    normals_[size_t(b)] += n;
    normals_[size_t(c)] += n;
  }
  for (glm::vec3& n : normals_) {
    const float len = glm::length(n);
    n = len > 1e-20f ? n / len : glm::vec3(0.0f);
  }
}

std::span<glm::vec3> Mesh::SetFan(size_t vertexCount, glm::vec3 normal) {
  const size_t triangles = vertexCount >= 3 ? vertexCount - 2 : 0;
  triangles_.resize(triangles * 3);
  // Only triangles past those already in fan order are written: going from 4 to 6 vertices keeps 2
  // triangles and adds (0, 3, 4) and (0, 4, 5).
  for (size_t k = std::min(fanTriangles_, triangles); k < triangles; ++k) {
    triangles_[k * 3] = 0;
    triangles_[k * 3 + 1] = int(k + 1);
    triangles_[k * 3 + 2] = int(k + 2);
  }
  fanTriangles_ = triangles;
  if (!triangles) normal = glm::vec3(0.0f);
  // Compared by bits, so a change even in the sign of a zero refills all the normals.
  if (std::memcmp(&normal, &fanNormal_, sizeof normal) != 0) fanNormals_ = 0;
  normals_.resize(vertexCount);
  std::fill(normals_.begin() + ptrdiff_t(std::min(fanNormals_, vertexCount)), normals_.end(), normal);
  fanNormals_ = vertexCount, fanNormal_ = normal;
  // Old positions stay in the span until the caller overwrites them, and a later resize of the
  // vertices can leave the span dangling.
  vertices_.resize(vertexCount);
  return vertices_;
}

void Mesh::Clear() {
  // If the counters kept their values, the next SetFan would skip entries that resize had just
  // filled with zeros.
  fanTriangles_ = fanNormals_ = 0;
  vertices_.clear();
  triangles_.clear();
  normals_.clear();
}

void MeshFilter::Register(TypeBuilder<MeshFilter>&) {}

HUSHWING_COMPONENT(MeshFilter) { MeshFilter::Register(type); }

}  // namespace engine
