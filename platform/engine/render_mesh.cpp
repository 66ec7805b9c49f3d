/*
 * Stores, checks and merges indexed triangle geometry kept in parallel per-vertex arrays. Index
 * lists are tested against the current vertex count before they are stored, and the vertices
 * setter refuses to drop below the highest index in use, so RecalculateNormals can look up
 * vertices_ without range checks. A mesh is therefore built vertices first, triangles second. A
 * refused call logs and leaves the mesh unchanged. Normals are computed only on request, while
 * setting triangles or combining meshes can refresh the bounds too.
 */
#include "engine/render_mesh.h"

#include <algorithm>

#include "engine/log.h"

namespace engine {
namespace {

std::string Named(const std::string& name) { return "mesh '" + name + "'"; }

template <class T>
void Pad(std::vector<T>& v, std::size_t size, const T& value) {
  if (v.size() < size) v.resize(size, value);
}

}  // namespace

// An empty list passes: 0 % 3 is 0 and the loop has nothing to check.
bool Mesh::Valid(const std::vector<int>& t, std::size_t vertex_count, const char* what) const {
  if (t.size() % 3 != 0) {
    Log::Error("engine", std::string(what) + ": " + std::to_string(t.size()) + " indices for " + Named(name_) +
                             " is not a whole number of triangles; nothing changed");
    return false;
  }
  for (int i : t)
    if (i < 0 || static_cast<std::size_t>(i) >= vertex_count) {
      Log::Error("engine", std::string(what) + ": index " + std::to_string(i) + " is outside the " +
                               std::to_string(vertex_count) + " vertices of " + Named(name_) + "; nothing changed");
      return false;
    }
  return true;
}

void Mesh::vertices(std::vector<Vector3> v) {
  // -1 means no index is in use, so a mesh without triangles accepts any vertex count, even zero.
  int highest = -1;
  for (const auto& sub : submeshes_)
    for (int i : sub) highest = std::max(highest, i);
  if (highest >= 0 && static_cast<std::size_t>(highest) >= v.size()) {
    Log::Error("engine", "vertices: " + std::to_string(v.size()) + " vertices are fewer than the triangles of " +
                             Named(name_) + " use; set the triangles first or Clear the mesh");
    return;
  }
  vertices_ = std::move(v);
}

std::vector<int> Mesh::triangles() const {
  std::vector<int> out;
  for (const auto& sub : submeshes_) out.insert(out.end(), sub.begin(), sub.end());
  return out;
}

void Mesh::triangles(std::vector<int> t) {
  if (!Valid(t, vertices_.size(), "triangles")) return;
  // Replaces the whole list, so former sub-meshes beyond the first go too.
  submeshes_.assign(1, std::move(t));
  RecalculateBounds();
}

void Mesh::subMeshCount(int count) {
  if (count < 0) {
    Log::Error("engine", "subMeshCount must not be negative for " + Named(name_));
    return;
  }
  // Added sub-meshes start empty; shrinking drops the last ones with their indices.
  submeshes_.resize(static_cast<std::size_t>(count));
}

std::vector<int> Mesh::GetTriangles(int submesh) const {
  if (submesh < 0 || submesh >= subMeshCount()) {
    Log::Error("engine", "GetTriangles: sub-mesh " + std::to_string(submesh) + " does not exist in " + Named(name_));
    return {};
  }
  return submeshes_[static_cast<std::size_t>(submesh)];
}

void Mesh::SetTriangles(std::vector<int> t, int submesh, bool calculate_bounds) {
  if (submesh < 0) {
    Log::Error("engine", "SetTriangles: negative sub-mesh index for " + Named(name_));
    return;
  }
  if (!Valid(t, vertices_.size(), "SetTriangles")) return;
  // Grown only after the list has passed, so a refused call adds no sub-mesh. Index 2 on a mesh
  // with one sub-mesh makes three, the middle one empty.
  if (static_cast<std::size_t>(submesh) >= submeshes_.size()) submeshes_.resize(static_cast<std::size_t>(submesh) + 1);
  submeshes_[static_cast<std::size_t>(submesh)] = std::move(t);
  if (calculate_bounds) RecalculateBounds();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (const auto& v : vertices_) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> sum(vertices_.size(), Vector3(0.f));
  for (const auto& sub : submeshes_)
    for (std::size_t k = 0; k + 2 < sub.size(); k += 3) {
      const auto a = static_cast<std::size_t>(sub[k]), b = static_cast<std::size_t>(sub[k + 1]),
                 c = static_cast<std::size_t>(sub[k + 2]);
      // The length of the cross product is twice the face's area, which gives larger faces more
      // weight. Corners (0,0,0), (0,1,0), (1,1,0) give (0,1,0) x (1,1,0) = (0,0,-1), towards a
      // viewer at negative z.
      const Vector3 n = Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      sum[a] += n;
      sum[b] += n;
      sum[c] += n;
    }
  for (auto& n : sum) n = Normalized(n);
  normals_ = std::move(sum);
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  uv_.clear();
  uv2_.clear();
  colors_.clear();
  bone_weights_.clear();
  bindposes_.clear();
  submeshes_.clear();
  bounds_ = Bounds();
}

void Mesh::CombineMeshes(std::span<const CombineInstance> combine, bool merge_sub_meshes, bool use_matrices) {
  // Copy the sources first: an entry may be this mesh itself.
  std::vector<std::pair<Mesh, const CombineInstance*>> sources;
  for (const auto& entry : combine) {
    if (!entry.mesh) {
      Log::Warning("engine", "CombineMeshes into " + Named(name_) + ": an entry has no mesh and is skipped");
      continue;
    }
    if (entry.subMeshIndex < 0 || entry.subMeshIndex >= entry.mesh->subMeshCount()) {
      Log::Error("engine", "CombineMeshes into " + Named(name_) + ": sub-mesh " + std::to_string(entry.subMeshIndex) +
                               " does not exist in " + Named(entry.mesh->name()) + "; entry skipped");
      continue;
    }
    // The pointer leads back into the caller's span for the matrix and sub-mesh index; only the
    // mesh is copied.
    sources.emplace_back(*entry.mesh, &entry);
  }

  bool has_normals = false, has_tangents = false, has_uv = false, has_uv2 = false, has_colors = false, has_weights = false;
  for (const auto& [m, e] : sources) {
    has_normals |= !m.normals_.empty();
    has_tangents |= !m.tangents_.empty();
    has_uv |= !m.uv_.empty();
    has_uv2 |= !m.uv2_.empty();
    has_colors |= !m.colors_.empty();
    has_weights |= !m.bone_weights_.empty();
  }

  Clear();
  // With every entry skipped the mesh ends with no sub-mesh rather than an empty one.
  if (merge_sub_meshes) submeshes_.resize(sources.empty() ? 0 : 1);
  for (const auto& [m, e] : sources) {
    const std::size_t base = vertices_.size();
    const std::size_t n = m.vertices_.size();
    const Matrix4x4 mat = use_matrices ? e->transform : Matrix4x4(1.f);
    // Normals need the inverse transpose to stay perpendicular to their surface under uneven
    // scale.
    const glm::mat3 normal_mat = glm::transpose(glm::inverse(glm::mat3(mat)));
    for (const auto& v : m.vertices_) vertices_.push_back(TransformPoint(mat, v));
    // One source with the attribute is enough for all to write it, and a source array shorter than
    // n is filled up with def, so each written array stays as long as vertices_.
    auto copy_n = [&](auto& out, const auto& in, bool wanted, const auto& def, auto fn) {
      if (!wanted) return;
      Pad(out, base, def);
      for (std::size_t i = 0; i < n; ++i) out.push_back(i < in.size() ? fn(in[i]) : def);
    };
    copy_n(normals_, m.normals_, has_normals, Vector3(0.f), [&](const Vector3& v) { return Normalized(normal_mat * v); });
    // Tangents lie in the surface and so follow the matrix itself; w is carried over unchanged.
    copy_n(tangents_, m.tangents_, has_tangents, Vector4(0.f), [&](const Vector4& t) {
      return Vector4(Normalized(TransformVector(mat, Vector3(t))), t.w);
    });
    copy_n(uv_, m.uv_, has_uv, Vector2(0.f), [](const Vector2& v) { return v; });
    copy_n(uv2_, m.uv2_, has_uv2, Vector2(0.f), [](const Vector2& v) { return v; });
    copy_n(colors_, m.colors_, has_colors, Color::white, [](const Color& c) { return c; });
    copy_n(bone_weights_, m.bone_weights_, has_weights, BoneWeight{}, [](const BoneWeight& w) { return w; });

    std::vector<int> tris = m.submeshes_[static_cast<std::size_t>(e->subMeshIndex)];
    const bool mirrored = glm::determinant(glm::mat3(mat)) < 0.f;  // a mirror turns the winding around
    // With four vertices already appended, the triple 0, 1, 2 becomes 4, 5, 6.
    for (std::size_t k = 0; k < tris.size(); ++k) tris[k] += static_cast<int>(base);
    // Swapping two corners turns (0, 1, 2) into (0, 2, 1), so the front stays in front.
    if (mirrored)
      for (std::size_t k = 0; k + 2 < tris.size(); k += 3) std::swap(tris[k + 1], tris[k + 2]);
    if (merge_sub_meshes)
      submeshes_[0].insert(submeshes_[0].end(), tris.begin(), tris.end());
    else
      submeshes_.push_back(std::move(tris));
  }
  RecalculateBounds();
}

}  // namespace engine
