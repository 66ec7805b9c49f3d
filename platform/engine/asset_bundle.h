#pragma once
// Asset bundles: a file of our own holding named textures, meshes, materials and object templates.
//
// File: the magic "NVAB", a 32-bit little-endian version (kVersion), then one CBOR document:
//   { "textures":  [ { "name", "png": bytes, "mipmap": bool } ],
//     "meshes":    [ { "name", "vertices", "normals", "tangents", "uv", "uv2", "colors",
//                      "boneWeights", "bindposes": bytes of little-endian 32-bit values,
//                      "subMeshes": [ bytes of 32-bit indices ] } ],
//     "materials": [ { "name", "shader", "vectors": { prop: [4 floats] }, "floats": { prop: f },
//                      "textures": { prop: texture name }, "offsets"/"scales": { prop: [2] } } ],
//     "objects":   [ object ] }
//   object: { "name", "active", "static", "layer", "position" [3], "rotation" [4: x y z w],
//             "scale" [3], "components": [ { "type", ... } ], "children": [ object ] }
//   components: "MeshFilter" { "mesh" }, "MeshRenderer" { "materials" }, "SkinnedMeshRenderer"
//   { "mesh", "materials", "bones": [ paths below the root, "" the root ] }, "Animation"
//   { "clips": [ { "name", "length", "loop" } ], "clip", "playAutomatically" }, or any type name the
//   registry knows with a default constructor (added with its defaults).
//
// The reader is a decoder of outside input: the document goes through nlohmann-json's SAX
// interface with caps on size, depth, counts and lengths, then every asset is checked (names,
// references, array sizes, finite numbers, indices, PNG data) before anything is built. A bundle
// that fails any check is refused whole with the reason; nothing of it is built.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/animation.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "engine/render_material.h"
#include "engine/render_mesh.h"
#include "engine/texture.h"

namespace engine {

struct AssetBundleLimits {
  std::size_t max_file_bytes = std::size_t{256} << 20;
  int max_depth = 32;                      // nesting of arrays and maps
  std::size_t max_items = 1u << 16;        // members of one array or map
  std::size_t max_total_items = 1u << 20;  // values in the whole document
  std::size_t max_text = 1024;             // bytes of a text (names, paths, keys)
  std::size_t max_bytes = std::size_t{64} << 20;  // bytes of one byte string
};

class AssetBundle;

// One asset of a bundle as LoadAsset and LoadAllAssets give it.
struct BundleAsset {
  std::string name;
  std::string type;  // "Texture2D", "Mesh", "Material" or "GameObject"
  std::variant<std::shared_ptr<Texture2D>, std::shared_ptr<Mesh>, std::shared_ptr<Material>, Ref<GameObject>> value;
};

class AssetBundle {
 public:
  static constexpr char kMagic[4] = {'N', 'V', 'A', 'B'};
  static constexpr std::uint32_t kVersion = 1;

  // A bundle from a file's bytes; none with the reason in `why` when the bytes are no bundle.
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::span<const std::uint8_t> data, std::string* why = nullptr,
                                                     const AssetBundleLimits& limits = {});
  // The same for a file (no larger than the limit); the reason names the path.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* why = nullptr,
                                                   const AssetBundleLimits& limits = {});

  ~AssetBundle();
  AssetBundle(const AssetBundle&) = delete;
  AssetBundle& operator=(const AssetBundle&) = delete;

  const std::string& name() const { return name_; }
  void name(std::string n) { name_ = std::move(n); }
  // Names of every asset, textures, meshes, materials and templates in that order.
  std::vector<std::string> GetAllAssetNames() const;
  bool Contains(std::string_view asset_name) const;

  // The asset of that name (templates first, then textures, meshes, materials); none when the
  // bundle has none or it was unloaded.
  std::optional<BundleAsset> LoadAsset(std::string_view asset_name) const;
  template <class T>
  auto LoadAsset(std::string_view asset_name) const;
  std::vector<BundleAsset> LoadAllAssets() const;

  // A copy of the template in the current scene; the bundle remembers it for Unload(true).
  Ref<GameObject> Instantiate(std::string_view asset_name, Transform* parent = nullptr);

  // Lets go of the bundle's data: nothing more can be loaded from it. With true, every object
  // made from it by Instantiate is destroyed too. (Its templates stay with the engine, unreachable.)
  void Unload(bool unload_all_loaded_objects);
  bool unloaded() const { return unloaded_; }

 private:
  AssetBundle() = default;
  friend struct AssetBundleBuilder;

  std::string name_;
  std::vector<std::pair<std::string, std::shared_ptr<Texture2D>>> textures_;
  std::vector<std::pair<std::string, std::shared_ptr<Mesh>>> meshes_;
  std::vector<std::pair<std::string, std::shared_ptr<Material>>> materials_;
  std::vector<std::pair<std::string, Ref<GameObject>>> templates_;
  std::vector<Ref<GameObject>> made_;
  bool unloaded_ = false;
};

template <class T>
auto AssetBundle::LoadAsset(std::string_view asset_name) const {
  if constexpr (std::is_same_v<T, GameObject>) {
    auto a = LoadAsset(asset_name);
    auto* r = a ? std::get_if<Ref<GameObject>>(&a->value) : nullptr;
    return r ? *r : Ref<GameObject>{};
  } else {
    std::shared_ptr<T> out;
    if (unloaded_) return out;
    if constexpr (std::is_same_v<T, Texture2D>) {
      for (auto& [n, v] : textures_) if (n == asset_name) return v;
    } else if constexpr (std::is_same_v<T, Mesh>) {
      for (auto& [n, v] : meshes_) if (n == asset_name) return v;
    } else if constexpr (std::is_same_v<T, Material>) {
      for (auto& [n, v] : materials_) if (n == asset_name) return v;
    }
    return out;
  }
}

// Writes bundles (tests, tools): assets are added by name, templates from live object trees.
class AssetBundleWriter {
 public:
  AssetBundleWriter();
  ~AssetBundleWriter();
  void AddTexture(const std::string& name, const Texture2D& texture);
  void AddMesh(const std::string& name, const Mesh& mesh);
  // Material textures must be added under the texture's own name.
  void AddMaterial(const std::string& name, const Material& material);
  // The object and its children with their components; meshes and materials are referenced by
  // their names (add them too), bones by their path below `root`. Components the format does not
  // carry are written by their registered type name.
  void AddObject(const GameObject& root);
  std::vector<std::uint8_t> Bytes() const;
  bool Write(const std::string& path) const;

 private:
  struct Doc;
  std::unique_ptr<Doc> doc_;
};

}  // namespace engine
