#pragma once
// Textures: real pixel data in memory (nothing is uploaded anywhere), PNG read and write on libpng
// (so a person can look at a texture and bundles can carry them), and render textures that cameras
// can target. Textures are assets, shared by
// std::shared_ptr; they are not scene objects.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/ray.h"

namespace engine {

// Thrown for a pixel block or array that does not match the texture; the texture is unchanged.
class TextureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TextureFormat { Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
// Asset flags; only recorded.
enum class HideFlags { None = 0, HideInHierarchy = 1, HideInInspector = 2, DontSaveInEditor = 4, NotEditable = 8,
                       DontSaveInBuild = 16, DontUnloadUnusedAsset = 32, DontSave = 52, HideAndDontSave = 61 };

class Texture {
 public:
  virtual ~Texture() = default;

  const std::string& name() const { return name_; }
  void name(std::string value) { name_ = std::move(value); }
  int width() const { return width_; }
  int height() const { return height_; }
  TextureWrapMode wrapMode() const { return wrap_mode_; }
  void wrapMode(TextureWrapMode m) { wrap_mode_ = m; }
  FilterMode filterMode() const { return filter_mode_; }
  void filterMode(FilterMode m) { filter_mode_ = m; }
  int anisoLevel() const { return aniso_level_; }
  void anisoLevel(int v) { aniso_level_ = v; }
  HideFlags hideFlags() const { return hide_flags_; }
  void hideFlags(HideFlags f) { hide_flags_ = f; }

 protected:
  Texture(int width, int height) : width_(width), height_(height) {}
  Texture(const Texture&) = default;
  Texture& operator=(const Texture&) = default;

  std::string name_;
  int width_ = 0;
  int height_ = 0;
  TextureWrapMode wrap_mode_ = TextureWrapMode::Repeat;
  FilterMode filter_mode_ = FilterMode::Bilinear;
  int aniso_level_ = 1;
  HideFlags hide_flags_ = HideFlags::None;
};

// Pixels are stored as 8-bit RGBA whatever the format; the format decides what a channel can hold
// (RGB24 keeps alpha 1, Alpha8 keeps colour 1). Pixel arrays run in rows from the bottom, left to right.
class Texture2D : public Texture {
 public:
  // Sizes below 0 throw TextureError; a new texture is transparent black.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipmap = true);
  Texture2D(const Texture2D&) = default;
  Texture2D& operator=(const Texture2D&) = default;

  TextureFormat format() const { return format_; }
  bool mipmap() const { return mipmap_; }
  // floor(log2(max(width, height))) + 1 with mip maps, else 1.
  int mipmapCount() const;
  bool isReadable() const { return readable_; }

  // Coordinates outside the texture wrap or clamp by wrapMode, as sampling does.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& color);
  // Bilinear sample at normalised (u, v), pixel centres at (i + 0.5) / width.
  Color GetPixelBilinear(float u, float v) const;

  std::vector<Color> GetPixels() const;
  std::vector<Color> GetPixels(int x, int y, int block_width, int block_height) const;
  std::vector<Color32> GetPixels32() const;
  // The array must hold exactly the block's pixels and the block must lie inside the texture.
  void SetPixels(std::span<const Color> colors);
  void SetPixels(int x, int y, int block_width, int block_height, std::span<const Color> colors);
  void SetPixels32(std::span<const Color32> colors);
  std::vector<Color32> GetPixels32(int x, int y, int block_width, int block_height) const;
  void SetPixels32(int x, int y, int block_width, int block_height, std::span<const Color32> colors);
  // Copies a block of `source` into this texture at (x, y), 32-bit pixels as they are stored. Both
  // blocks must lie inside their textures (else TextureError, nothing changed).
  void CopyPixels32(const Texture2D& source, int source_x, int source_y, int block_width, int block_height, int x,
                    int y);

  // Records an upload; pixels stay readable unless asked otherwise (then reads throw).
  void Apply(bool update_mipmaps = true, bool make_no_longer_readable = false);
  int applyCount() const { return apply_count_; }

  // New size, contents cleared to transparent black.
  void Resize(int width, int height);
  void Resize(int width, int height, TextureFormat format, bool mipmap);
  // New size, contents resampled bilinearly from the old pixels.
  void ScaleBilinear(int width, int height);
  // A copy (name, settings and format kept) at the new size, resampled as ScaleBilinear does,
  // made without copying the old pixels first.
  Texture2D ScaledBilinear(int width, int height) const;

  // Packs the textures into this one (resized to a square power of two no larger than
  // maximum_atlas_size) and returns each texture's rectangle in 0..1 atlas coordinates. When they do
  // not fit at full size, all are shrunk by halves until they do. A texture listed twice is packed
  // once; a null entry gets an empty rectangle.
  std::vector<Rect> PackTextures(const std::vector<std::shared_ptr<Texture2D>>& textures, int padding,
                                 int maximum_atlas_size = 2048);

  // Largest image LoadImage accepts: a side of kMaxImageSide pixels, kMaxImagePixels in all.
  static constexpr int kMaxImageSide = 8192;
  static constexpr std::int64_t kMaxImagePixels = std::int64_t{4096} * 4096;
  // Replaces size and pixels by the PNG image in `data` (kept readable, format RGBA32 unless RGB24,
  // which stays). False with the reason in `why` (and the texture unchanged) for data that is no
  // PNG, is damaged, or is larger than the limits above.
  bool LoadImage(std::span<const std::uint8_t> data, std::string* why = nullptr);
  // A complete PNG file: 8-bit RGBA, or RGB for RGB24. Empty for a texture without pixels (PNG has
  // no empty image).
  std::vector<std::uint8_t> EncodeToPNG() const;
  // Writes EncodeToPNG() to `path`; false (and logged) when the file cannot be written.
  bool WritePNG(const std::string& path) const;

  const std::vector<Color32>& raw() const { return pixels_; }
  // Changes whenever the pixels, size, format or readability change, never to a number used
  // before; a copy has its own. Tools keep it to know a texture is as they last saw it.
  std::uint64_t contentVersion() const { return version_.value; }

 private:
  struct Version {
    std::uint64_t value = Next();
    Version() = default;
    Version(const Version&) : value(Next()) {}
    Version& operator=(const Version&) {
      value = Next();
      return *this;
    }
    void Bump() { value = Next(); }
    static std::uint64_t Next();
  };

  std::size_t Index(int x, int y) const;
  void CheckReadable() const;
  void CheckBlock(int x, int y, int w, int h, std::size_t count, const char* what) const;
  Color32 Store(const Color& c) const;
  Color32 Store(Color32 c) const;
  // Applies the format's channel rule (Store) to a block written as 32-bit pixels.
  void StoreBlock(int x, int y, int w, int h);
  std::vector<Color32> Resampled(int width, int height) const;

  TextureFormat format_;
  bool mipmap_;
  bool readable_ = true;
  int apply_count_ = 0;
  std::vector<Color32> pixels_;
  Version version_;
};

enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7, RGB565 = 4 };

// A texture a camera draws into; here only its description and whether it is created.
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::Default);

  int depth() const { return depth_; }
  void depth(int bits) { depth_ = bits; }
  RenderTextureFormat format() const { return format_; }
  bool isPowerOfTwo() const { return power_of_two_; }
  void isPowerOfTwo(bool v) { power_of_two_ = v; }
  void width(int w) { width_ = w; }
  void height(int h) { height_ = h; }
  using Texture::height;
  using Texture::width;

  bool Create();
  void Release();
  bool IsCreated() const { return created_; }
  int releaseCount() const { return release_count_; }

  // The render target of the current frame; none means the screen.
  static std::shared_ptr<RenderTexture> active();
  static void active(std::shared_ptr<RenderTexture> texture);

 private:
  int depth_;
  RenderTextureFormat format_;
  bool power_of_two_ = false;
  bool created_ = false;
  int release_count_ = 0;
};

}  // namespace engine
