#pragma once
// Texture utilities: TextureCombiner packs the main textures of a list of objects into one atlas
// and points every material at its rectangle; Texture2DHelper copies pixel blocks into textures
// and describes a patch (TextureInfo, stored as one text column); TextureManager stamps a patch
// into a skinned character's main texture; TextureBinder sets its renderer's shader and main
// texture from resources at its first frame.
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/ray.h"
#include "engine/ref.h"
#include "engine/texture.h"
#include "library/storage/column_info.h"

namespace engine {
class GameObject;
class Material;
}  // namespace engine

class TextureCombiner : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> gameObjects;
  std::shared_ptr<engine::Texture2D> combined2Texture;
  int textureSize = 1024;

  void Start() override;
  // For each object, each material of its renderer: its 2D main texture, or an empty entry.
  static std::vector<std::shared_ptr<engine::Texture2D>> GetTextures(const std::vector<engine::Ref<engine::GameObject>>& objects);
  // A new atlas packed no larger than textureSize x textureSize; material k gets it with
  // rectangle k as scale and offset. Empty (logged) when textureSize is below 1.
  std::vector<engine::Rect> PackAndSetTextures(const std::vector<engine::Ref<engine::GameObject>>& objects,
                                               const std::vector<std::shared_ptr<engine::Texture2D>>& textures);
  // Textures that packing had to shrink are replaced by resized copies (one per source; the
  // sources keep their size) and everything is packed once more.
  void CheckSize(const std::shared_ptr<engine::Texture2D>& atlas, const std::vector<engine::Ref<engine::GameObject>>& objects,
                 const std::vector<engine::Rect>& rectangles, const std::vector<std::shared_ptr<engine::Texture2D>>& textures);
  // ceiling(width x factor) x ceiling(height x factor) pixels taken from the start of the source's
  // pixels, no resampling. None (logged) for a factor outside (0, 1].
  static std::shared_ptr<engine::Texture2D> ScaleTexture(const engine::Texture2D& texture, float factor);

  // The resized copy made for each source by the latest CheckSize.
  std::map<const engine::Texture2D*, std::shared_ptr<engine::Texture2D>> textureMap;

 private:
  // Where the latest packing put each source it shrank, so that CheckSize can take a resized copy
  // from the atlas (the same pixels as resampling anew) while atlas and source are unchanged.
  struct Shrunk {
    std::uint64_t version;
    int x, y, w, h;
  };
  const engine::Texture2D* packedAtlas_ = nullptr;
  std::uint64_t packedVersion_ = 0;
  std::map<const engine::Texture2D*, Shrunk> shrunk_;
};

class Texture2DHelper {
 public:
  // A patch: resource path, lower-left corner in the target texture, block size. Its column text
  // is "path,x,y,blockWidth,blockHeight".
  struct TextureInfo : Zb::Datas::Sqlites::Orm::IColumnParser {
    std::string path;
    int x = 0, y = 0, blockWidth = 0, blockHeight = 0;
    std::string ToString() const override;
    // Exactly five parts, the last four decimal integers: all five fields are set; anything
    // else changes nothing (logged when the numbers do not read).
    void FromString(const std::string& text) override;
  };

  // Every form ends in the pixel form: the pixels (rows from the bottom) go into the target's
  // block at (x, y), then the target is applied. A block outside a texture throws TextureError.
  static void replaceTexture2D(engine::Texture2D& target, const std::string& path, int x, int y);
  static void replaceTexture2D(engine::Texture2D& target, const engine::Texture2D& source, int x, int y);
  static void replaceTexture2D(engine::Texture2D& target, const engine::Texture2D& source, int x, int y, int sourceX,
                               int sourceY, int width, int height);
  static void replaceTexture2D(engine::Texture2D& target, std::span<const engine::Color32> pixels, int x, int y, int width,
                               int height);
  static void replaceTexture2D(engine::Texture2D& target, const TextureInfo& info);
};

class TextureManager {
 public:
  enum class TextureState { Normal = 0, Half = 1, Quater = 2 };

  static TextureManager& sTextureManager();
  TextureState textureState() const { return textureState_; }

  // The 2D texture at the resource path, or none.
  std::shared_ptr<engine::Texture2D> Load(const std::string& path) const;
  // Writes the patch at info.path into the main texture of the target's skinned renderer at
  // (info.x, info.y) with the patch's own size. Failures are logged; the patch copy always goes.
  void Set(const engine::GameObject& target, const Texture2DHelper::TextureInfo& info) const;

 private:
  TextureManager();
  TextureState textureState_;
};

class TextureBinder : public engine::Component {
 public:
  std::string shader;
  std::string Location;
  std::optional<std::string> _MainTex;

  void Start() override;
  // The resource at Location + name as the material's texture of that property; an absent
  // resource, or one that is no 2D texture, clears the property. Nothing for no name.
  void bindTex(engine::Material& material, const std::string& property, const std::optional<std::string>& name) const;
};
