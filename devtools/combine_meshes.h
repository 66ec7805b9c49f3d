#pragma once
// Draw-call reducers: CombineMeshes merges the meshes of an object and its active descendants
// into one static mesh on the object; CombineMeshesAndTextures packs the main textures of a list
// of objects into one square atlas with a shared material, moves each object's texture
// coordinates into its atlas cell and merges the static ones into one mesh. MeshOptimizer and
// TextureMeshMerger are placeholders without behaviour.
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/texture.h"

namespace engine {
class GameObject;
class Material;
}  // namespace engine

class CombineMeshes : public engine::Component {
 public:
  void Start() override;
};

class CombineMeshesAndTextures : public engine::Component {
 public:
  static constexpr int kMaxTextures = 64;

  std::vector<engine::Ref<engine::GameObject>> objectsToCombine;
  bool useMipMaps = true;
  engine::TextureFormat textureFormat = engine::TextureFormat::RGB24;

  void Start() override { Combine(); }
  // Every object is checked before anything changes: each needs a mesh and a renderer whose
  // material has a readable B x B main texture (B from the first), with at most 64 distinct
  // textures; otherwise nothing changes and the reason is logged.
  void Combine();
  // Grid size n for the distinct main textures of the objects: 1, 2, 4 or 8; 0 above 64.
  static int GetTextureSize(const std::vector<engine::Ref<engine::GameObject>>& objects);
  static int GridFor(int distinct);

  // The atlas and its material after a combine, for tests and tools.
  std::shared_ptr<engine::Texture2D> atlas;
  std::shared_ptr<engine::Material> atlasMaterial;
};

class MeshOptimizer : public engine::Component {};
class TextureMeshMerger : public engine::Component {};
