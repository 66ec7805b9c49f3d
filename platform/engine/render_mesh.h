#pragma once
// Meshes: real vertex data for the developer tools (merging, atlases, skinning). An asset shared by
// std::shared_ptr, not a scene object.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/math.h"
#include "engine/ray.h"

namespace engine {

// Up to four bone influences of one vertex.
struct BoneWeight {
  int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
  float weight0 = 0.f, weight1 = 0.f, weight2 = 0.f, weight3 = 0.f;
  bool operator==(const BoneWeight&) const = default;
};

class Mesh;

// One entry of Mesh::CombineMeshes: which sub-mesh of which mesh, placed by which matrix.
struct CombineInstance {
  std::shared_ptr<Mesh> mesh;
  int subMeshIndex = 0;
  Matrix4x4 transform{1.f};
};

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) : name_(std::move(name)) {}
  Mesh(const Mesh&) = default;
  Mesh& operator=(const Mesh&) = default;

  const std::string& name() const { return name_; }
  void name(std::string value) { name_ = std::move(value); }

  // Vertex attributes. Setting fewer vertices than the triangles use is refused (logged).
  const std::vector<Vector3>& vertices() const { return vertices_; }
  void vertices(std::vector<Vector3> v);
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  const std::vector<Vector3>& normals() const { return normals_; }
  void normals(std::vector<Vector3> v) { normals_ = std::move(v); }
  const std::vector<Vector4>& tangents() const { return tangents_; }
  void tangents(std::vector<Vector4> v) { tangents_ = std::move(v); }
  const std::vector<Vector2>& uv() const { return uv_; }
  void uv(std::vector<Vector2> v) { uv_ = std::move(v); }
  const std::vector<Vector2>& uv2() const { return uv2_; }
  void uv2(std::vector<Vector2> v) { uv2_ = std::move(v); }
  const std::vector<Color>& colors() const { return colors_; }
  void colors(std::vector<Color> v) { colors_ = std::move(v); }
  const std::vector<BoneWeight>& boneWeights() const { return bone_weights_; }
  void boneWeights(std::vector<BoneWeight> v) { bone_weights_ = std::move(v); }
  const std::vector<Matrix4x4>& bindposes() const { return bindposes_; }
  void bindposes(std::vector<Matrix4x4> v) { bindposes_ = std::move(v); }

  // Triangles: index triples, clockwise seen from the front. triangles() is every sub-mesh in order;
  // setting it makes one sub-mesh. Indices must be below vertexCount and come in threes, else the
  // call is refused (logged). Setting triangles recalculates the bounds.
  std::vector<int> triangles() const;
  // The indices of each sub-mesh in order, read in place.
  const std::vector<std::vector<int>>& subMeshIndices() const { return submeshes_; }
  void triangles(std::vector<int> t);
  int subMeshCount() const { return static_cast<int>(submeshes_.size()); }
  void subMeshCount(int count);
  // Empty for a sub-mesh that does not exist (logged).
  std::vector<int> GetTriangles(int submesh) const;
  void SetTriangles(std::vector<int> t, int submesh, bool calculate_bounds = true);

  const Bounds& bounds() const { return bounds_; }
  void bounds(const Bounds& b) { bounds_ = b; }
  void RecalculateBounds();
  // Smooth normals: each vertex gets the normalised sum of the (area-weighted) normals of its faces.
  void RecalculateNormals();
  void Clear();

  // Appends the entries' geometry into this mesh, replacing what it held: each entry brings all its
  // vertices (placed by its matrix when use_matrices) and the triangles of its sub-mesh. An attribute
  // that only some entries have is padded with defaults. Empty entries are skipped.
  void CombineMeshes(std::span<const CombineInstance> combine, bool merge_sub_meshes = true,
                     bool use_matrices = true);

 private:
  bool Valid(const std::vector<int>& t, std::size_t vertex_count, const char* what) const;

  std::string name_;
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector4> tangents_;
  std::vector<Vector2> uv_;
  std::vector<Vector2> uv2_;
  std::vector<Color> colors_;
  std::vector<BoneWeight> bone_weights_;
  std::vector<Matrix4x4> bindposes_;
  std::vector<std::vector<int>> submeshes_;
  Bounds bounds_;
};

}  // namespace engine
