#pragma once
// MeshMerger: draws a list of meshes as one skinned mesh with one material. Each part becomes a
// bone driven by its own transform (bind pose identity), so the parts keep moving with their
// objects while only the merger's renderer draws them; their own mesh renderers are disabled.
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/render.h"

class MeshMerger : public engine::Component {
 public:
  // The parts, in bone order; absent entries and filters without a mesh are skipped. When empty at
  // Merge, filled with the mesh filters of this object and its active descendants.
  std::vector<engine::Ref<engine::MeshFilter>> meshFilters;
  // Material of the merged mesh; when none, the first part's renderer's material, kept from then on.
  std::shared_ptr<engine::Material> material;

  // Merges at the first frame when the list is not empty.
  void Start() override;

  // Builds the merged mesh on this object's skinned renderer (added when missing). Every part is
  // checked before anything changes: a merge too large for one mesh changes nothing (logged). A
  // part whose normals or texture coordinates do not match its vertex count has them padded
  // (zero normals, (0, 0) coordinates) or cut to it, with one log line, so the merged arrays line
  // up with the merged vertices. May run again: it rebuilds the same mesh on the same renderer.
  void Merge();
};
