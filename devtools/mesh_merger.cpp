/*
 * Joins the meshes of several filters into one skinned mesh in two passes. The first drops entries
 * with nothing to draw, sums sizes and notes which attributes occur, and can still give up before
 * a renderer is touched. The second appends each part's data to shared arrays, which must stay in
 * step, and ties its vertices to one bone. The arrays then move into a new mesh, handed to the
 * skinned renderer with the bones and the material.
 */
#include "devtools/mesh_merger.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "core/dev.h"
#include "engine/game_object.h"
#include "engine/render_mesh.h"
#include "engine/transform.h"

namespace {

// Appends one attribute of a part fitted to its vertex count: padded with `fill` or cut, with a log line.
template <class T>
void AppendFitted(std::vector<T>& out, const std::vector<T>& values, std::size_t vertices, const T& fill, const char* what,
                  const engine::MeshFilter& part) {
  // With 6 values for 4 vertices the first 4 are taken and the resize below adds 0; with 2 values
  // both are taken and the resize adds 2 fills. Either way `out` grows by exactly `vertices`.
  out.insert(out.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), vertices)));
  if (values.size() != vertices) {
    Dev::Log::E("MeshMerger: \"" + part.gameObject().name() + "\" has " + std::to_string(values.size()) + " " + what +
                " for " + std::to_string(vertices) + " vertices; " + (values.size() < vertices ? "padded" : "cut") +
                " to match");
    out.resize(out.size() + (vertices - std::min(values.size(), vertices)), fill);
  }
}

struct Part {
  engine::MeshFilter* filter;
  const engine::Mesh* mesh;
};

}  // namespace

void MeshMerger::Start() {
  if (!meshFilters.empty()) Merge();
}

void MeshMerger::Merge() {
  // The result is stored in the public list, so a later call reuses it instead of searching again.
  if (meshFilters.empty()) meshFilters = gameObject().GetComponentsInChildren<engine::MeshFilter>(false);

  // Check every part before anything changes.
  std::vector<Part> parts;
  // The sums are 64-bit so they can pass the int limit and be compared with it; the vertex offset
  // and the indices are ints.
  std::int64_t vertexTotal = 0;
  std::int64_t indexTotal = 0;
  bool anyNormals = false;
  bool anyUv = false;
  for (const auto& ref : meshFilters) {
    engine::MeshFilter* filter = ref.get();
    if (!filter) continue;
    const engine::Mesh* mesh = filter->sharedMesh().get();
    if (!mesh) {
      Dev::Log::E("MeshMerger: \"" + filter->gameObject().name() + "\" has no mesh; skipped");
      continue;
    }
    parts.push_back({filter, mesh});
    vertexTotal += mesh->vertexCount();
    for (const auto& sub : mesh->subMeshIndices()) indexTotal += static_cast<std::int64_t>(sub.size());
    // One part with normals is enough to give the merged mesh normals, and then parts without them
    // are padded. When no part has them the array stays empty and nothing is logged.
    anyNormals = anyNormals || !mesh->normals().empty();
    anyUv = anyUv || !mesh->uv().empty();
  }
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  if (vertexTotal > kMax || indexTotal > kMax) {
    Dev::Log::E("MeshMerger: \"" + gameObject().name() + "\": " + std::to_string(vertexTotal) + " vertices and " +
                std::to_string(indexTotal) + " indices do not fit one mesh; nothing merged");
    return;
  }
  if (!material) {
    if (!parts.empty())
      if (auto renderer = parts.front().filter->GetComponent<engine::Renderer>()) material = renderer->sharedMaterial();
  }

  // Sized by the whole list, not by the parts kept, so the bone counter cannot run past it. No
  // vertex refers to a spare slot.
  const std::size_t slots = meshFilters.size();
  std::vector<engine::Vector3> vertices;
  std::vector<engine::Vector3> normals;
  std::vector<engine::BoneWeight> weights;
  std::vector<engine::Vector2> uv;
  std::vector<int> triangles;
  vertices.reserve(static_cast<std::size_t>(vertexTotal));
  weights.reserve(static_cast<std::size_t>(vertexTotal));
  triangles.reserve(static_cast<std::size_t>(indexTotal));
  if (anyNormals) normals.reserve(static_cast<std::size_t>(vertexTotal));
  if (anyUv) uv.reserve(static_cast<std::size_t>(vertexTotal));
  // Slots of skipped entries stay empty at the end.
  std::vector<engine::Ref<engine::Transform>> bones(slots);
  std::vector<engine::Matrix4x4> bindposes(slots, engine::Matrix4x4(0.f));

  int bone = 0;
  for (const Part& p : parts) {
    // Must be read before this part's vertices are appended. After a first part of 4 vertices the
    // offset is 4, so index 2 of the second part becomes 6.
    const int offset = static_cast<int>(vertices.size());
    for (const auto& sub : p.mesh->subMeshIndices()) {
      const std::size_t at = triangles.size();
      triangles.resize(at + sub.size());
      std::transform(sub.begin(), sub.end(), triangles.begin() + static_cast<std::ptrdiff_t>(at),
                     [offset](int index) { return index + offset; });
    }
    bones[static_cast<std::size_t>(bone)] = engine::Ref<engine::Transform>(&p.filter->transform());
    // With an identity bind pose the vertices stay in the part's local space and its transform
    // alone places them.
    bindposes[static_cast<std::size_t>(bone)] = engine::Matrix4x4(1.f);
    const auto count = static_cast<std::size_t>(p.mesh->vertexCount());
    vertices.insert(vertices.end(), p.mesh->vertices().begin(), p.mesh->vertices().end());
    engine::BoneWeight w;
    w.boneIndex0 = bone;
    w.weight0 = 1.f;
    weights.insert(weights.end(), count, w);
    if (anyNormals) AppendFitted(normals, p.mesh->normals(), count, engine::Vector3(0.f), "normals", *p.filter);
    if (anyUv) AppendFitted(uv, p.mesh->uv(), count, engine::Vector2(0.f), "texture coordinates", *p.filter);
    if (auto renderer = p.filter->GetComponent<engine::MeshRenderer>()) renderer->enabled(false);
    ++bone;
  }

  auto mesh = std::make_shared<engine::Mesh>(gameObject().name());
  mesh->vertices(std::move(vertices));
  mesh->normals(std::move(normals));
  mesh->boneWeights(std::move(weights));
  mesh->uv(std::move(uv));
  mesh->triangles(std::move(triangles));
  mesh->bindposes(std::move(bindposes));

  auto skinned = GetComponent<engine::SkinnedMeshRenderer>();
  if (!skinned) skinned = AddComponent<engine::SkinnedMeshRenderer>();
  skinned->sharedMesh(std::move(mesh));
  skinned->bones(std::move(bones));
  skinned->sharedMaterial(material);
}
