#include "engine/texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>

#include "engine/log.h"
#include "engine/reset.h"

namespace engine {
namespace {

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

int Wrap(int v, int size, TextureWrapMode mode) {
  if (mode == TextureWrapMode::Clamp) return std::clamp(v, 0, size - 1);
  const int m = v % size;
  return m < 0 ? m + size : m;
}

struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
};

// Shelf packing in a size x size square; rows fill left to right from the bottom.
bool Shelf(const std::vector<std::pair<int, int>>& sizes, const std::vector<std::size_t>& order, int size,
           int padding, std::vector<Placement>& out) {
  int x = 0, y = 0, row = 0;
  for (std::size_t i : order) {
    const auto [w, h] = sizes[i];
    if (w > size || h > size) return false;
    if (x > 0 && x + w > size) {
      x = 0;
      y += row + padding;
      row = 0;
    }
    if (y + h > size) return false;
    out[i] = {x, y, w, h};
    x += w + padding;
    row = std::max(row, h);
  }
  return true;
}

// Bilinear resampling of sw x sh pixels (edges clamped) to w x h: GetPixelBilinear at each pixel
// centre, with the same arithmetic but the column and row terms worked out once. put(i, j, colour)
// takes each pixel.
template <class Put>
void ResampleClamped(const Color32* pixels, int sw, int sh, int w, int h, Put put) {
  if (sw == 0 || sh == 0) {
    const Color32 clear = Color32::From(Color::clear);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) put(i, j, clear);
    return;
  }
  struct Tap {
    std::size_t lo, hi;
    float t;
  };
  const auto taps = [](int n, int size) {
    std::vector<Tap> out(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
      const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
      const float f = u * static_cast<float>(size) - 0.5f;
      const float f0 = std::floor(f);
      const int k = static_cast<int>(f0);
      out[static_cast<std::size_t>(i)] = {static_cast<std::size_t>(std::clamp(k, 0, size - 1)),
                                          static_cast<std::size_t>(std::clamp(k + 1, 0, size - 1)), f - f0};
    }
    return out;
  };
  static const std::array<float, 256> unit = [] {
    std::array<float, 256> a{};
    for (int k = 0; k < 256; ++k) a[static_cast<std::size_t>(k)] = Color32(static_cast<std::uint8_t>(k), 0, 0, 0).ToColor().r;
    return a;
  }();
  const auto xs = taps(w, sw), ys = taps(h, sh);
  const auto sws = static_cast<std::size_t>(sw);
  for (int j = 0; j < h; ++j) {
    const Tap& y = ys[static_cast<std::size_t>(j)];
    const Color32* bottom = pixels + y.lo * sws;
    const Color32* top = pixels + y.hi * sws;
    for (int i = 0; i < w; ++i) {
      const Tap& x = xs[static_cast<std::size_t>(i)];
      // Four channels side by side, so the compiler can work them as one vector.
      static_assert(sizeof(Color32) == 4);
      const Color32 corners[4] = {bottom[x.lo], bottom[x.hi], top[x.lo], top[x.hi]};
      std::uint8_t bytes[4][4];
      std::memcpy(bytes, corners, sizeof bytes);
      float mixed[4];
      for (int k = 0; k < 4; ++k) {
        const float lower = unit[bytes[0][k]] + (unit[bytes[1][k]] - unit[bytes[0][k]]) * x.t;
        const float upper = unit[bytes[2][k]] + (unit[bytes[3][k]] - unit[bytes[2][k]]) * x.t;
        mixed[k] = lower + (upper - lower) * y.t;
      }
      put(i, j, Color32::From(Color(mixed[0], mixed[1], mixed[2], mixed[3])));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texture2D

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipmap)
    : Texture(width, height), format_(format), mipmap_(mipmap) {
  if (width < 0 || height < 0) throw TextureError("Texture2D size must not be negative, got " + Size(width, height));
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Store(Color32{}));
}

int Texture2D::mipmapCount() const {
  if (!mipmap_) return 1;
  int n = 1;
  for (int s = std::max(width_, height_); s > 1; s /= 2) ++n;
  return n;
}

std::size_t Texture2D::Index(int x, int y) const {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
}

void Texture2D::CheckReadable() const {
  if (!readable_) throw TextureError("Texture '" + name_ + "' is not readable (Apply made it no longer readable)");
}

void Texture2D::CheckBlock(int x, int y, int w, int h, std::size_t count, const char* what) const {
  if (w < 0 || h < 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_)
    throw TextureError(std::string(what) + ": block at (" + std::to_string(x) + ", " + std::to_string(y) + ") of " +
                       Size(w, h) + " lies outside texture '" + name_ + "' of " + Size(width_, height_));
  if (count != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
    throw TextureError(std::string(what) + ": " + std::to_string(count) + " pixels given for a block of " + Size(w, h) +
                       " in texture '" + name_ + "'");
}

Color32 Texture2D::Store(Color32 c) const {
  switch (format_) {
    case TextureFormat::RGB24: c.a = 255; break;
    case TextureFormat::Alpha8: c.r = c.g = c.b = 255; break;
    default: break;
  }
  return c;
}

Color32 Texture2D::Store(const Color& c) const { return Store(Color32::From(c)); }

Color Texture2D::GetPixel(int x, int y) const {
  CheckReadable();
  if (width_ == 0 || height_ == 0) return Color::clear;
  return pixels_[Index(Wrap(x, width_, wrap_mode_), Wrap(y, height_, wrap_mode_))].ToColor();
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  CheckReadable();
  if (width_ == 0 || height_ == 0) return;
  pixels_[Index(Wrap(x, width_, wrap_mode_), Wrap(y, height_, wrap_mode_))] = Store(color);
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  CheckReadable();
  if (width_ == 0 || height_ == 0) return Color::clear;
  const float fx = u * static_cast<float>(width_) - 0.5f, fy = v * static_cast<float>(height_) - 0.5f;
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float tx = fx - x0f, ty = fy - y0f;
  const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  auto at = [&](int x, int y) { return pixels_[Index(Wrap(x, width_, wrap_mode_), Wrap(y, height_, wrap_mode_))].ToColor(); };
  const Color bottom = Color::LerpUnclamped(at(x0, y0), at(x0 + 1, y0), tx);
  const Color top = Color::LerpUnclamped(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
  return Color::LerpUnclamped(bottom, top, ty);
}

std::vector<Color> Texture2D::GetPixels() const { return GetPixels(0, 0, width_, height_); }

std::vector<Color> Texture2D::GetPixels(int x, int y, int block_width, int block_height) const {
  CheckReadable();
  CheckBlock(x, y, block_width, block_height,
             static_cast<std::size_t>(std::max(block_width, 0)) * static_cast<std::size_t>(std::max(block_height, 0)),
             "GetPixels");
  std::vector<Color> out;
  out.reserve(static_cast<std::size_t>(block_width) * static_cast<std::size_t>(block_height));
  for (int j = 0; j < block_height; ++j)
    for (int i = 0; i < block_width; ++i) out.push_back(pixels_[Index(x + i, y + j)].ToColor());
  return out;
}

std::vector<Color32> Texture2D::GetPixels32() const {
  CheckReadable();
  return pixels_;
}

void Texture2D::SetPixels(std::span<const Color> colors) { SetPixels(0, 0, width_, height_, colors); }

void Texture2D::SetPixels(int x, int y, int block_width, int block_height, std::span<const Color> colors) {
  CheckReadable();
  CheckBlock(x, y, block_width, block_height, colors.size(), "SetPixels");
  std::size_t k = 0;
  for (int j = 0; j < block_height; ++j)
    for (int i = 0; i < block_width; ++i) pixels_[Index(x + i, y + j)] = Store(colors[k++]);
}

void Texture2D::SetPixels32(std::span<const Color32> colors) {
  CheckReadable();
  CheckBlock(0, 0, width_, height_, colors.size(), "SetPixels32");
  for (std::size_t k = 0; k < colors.size(); ++k) pixels_[k] = Store(colors[k]);
}

std::vector<Color32> Texture2D::GetPixels32(int x, int y, int block_width, int block_height) const {
  CheckReadable();
  CheckBlock(x, y, block_width, block_height,
             static_cast<std::size_t>(std::max(block_width, 0)) * static_cast<std::size_t>(std::max(block_height, 0)),
             "GetPixels32");
  std::vector<Color32> out;
  out.reserve(static_cast<std::size_t>(block_width) * static_cast<std::size_t>(block_height));
  for (int j = 0; j < block_height; ++j) {
    const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(Index(x, y + j));
    out.insert(out.end(), row, row + block_width);
  }
  return out;
}

void Texture2D::SetPixels32(int x, int y, int block_width, int block_height, std::span<const Color32> colors) {
  CheckReadable();
  CheckBlock(x, y, block_width, block_height, colors.size(), "SetPixels32");
  std::size_t k = 0;
  for (int j = 0; j < block_height; ++j)
    for (int i = 0; i < block_width; ++i) pixels_[Index(x + i, y + j)] = Store(colors[k++]);
}

void Texture2D::CopyPixels32(const Texture2D& source, int source_x, int source_y, int block_width, int block_height,
                             int x, int y) {
  CheckReadable();
  source.CheckReadable();
  const std::size_t count =
      static_cast<std::size_t>(std::max(block_width, 0)) * static_cast<std::size_t>(std::max(block_height, 0));
  source.CheckBlock(source_x, source_y, block_width, block_height, count, "CopyPixels32 (source)");
  CheckBlock(x, y, block_width, block_height, count, "CopyPixels32");
  const bool same_store = format_ == source.format_ || format_ == TextureFormat::RGBA32 || format_ == TextureFormat::ARGB32;
  for (int j = 0; j < block_height; ++j) {
    // Rows of one texture may overlap when it copies into itself: copy each row through a buffer.
    const auto from = source.pixels_.begin() + static_cast<std::ptrdiff_t>(source.Index(source_x, source_y + j));
    std::vector<Color32> row(from, from + block_width);
    auto to = pixels_.begin() + static_cast<std::ptrdiff_t>(Index(x, y + j));
    if (same_store) std::copy(row.begin(), row.end(), to);
    else std::transform(row.begin(), row.end(), to, [this](Color32 c) { return Store(c); });
  }
}

void Texture2D::Apply(bool update_mipmaps, bool make_no_longer_readable) {
  (void)update_mipmaps;
  CheckReadable();
  ++apply_count_;
  if (make_no_longer_readable) readable_ = false;
}

void Texture2D::Resize(int width, int height) { Resize(width, height, format_, mipmap_); }

void Texture2D::Resize(int width, int height, TextureFormat format, bool mipmap) {
  CheckReadable();
  if (width < 0 || height < 0) throw TextureError("Resize of '" + name_ + "' to a negative size " + Size(width, height));
  width_ = width;
  height_ = height;
  format_ = format;
  mipmap_ = mipmap;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Store(Color32{}));
}

void Texture2D::ScaleBilinear(int width, int height) {
  CheckReadable();
  if (width < 0 || height < 0) throw TextureError("Scale of '" + name_ + "' to a negative size " + Size(width, height));
  // Edges clamped, so they do not bleed across when resizing.
  const std::vector<Color32> source = std::move(pixels_);
  const int source_width = width_, source_height = height_;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Store(Color32{}));
  width_ = width;
  height_ = height;
  ResampleClamped(source.data(), source_width, source_height, width, height,
                  [this](int i, int j, Color32 c) { pixels_[Index(i, j)] = Store(c); });
}

std::vector<Rect> Texture2D::PackTextures(const std::vector<std::shared_ptr<Texture2D>>& textures, int padding,
                                          int maximum_atlas_size) {
  CheckReadable();
  padding = std::max(padding, 0);
  // The largest power of two not above the limit.
  int limit = 1;
  while (limit <= maximum_atlas_size / 2) limit *= 2;

  // Each distinct texture once, in order of first appearance.
  std::vector<const Texture2D*> unique;
  std::vector<std::size_t> slot(textures.size(), SIZE_MAX);
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (!textures[i]) continue;
    auto it = std::find(unique.begin(), unique.end(), textures[i].get());
    slot[i] = static_cast<std::size_t>(it - unique.begin());
    if (it == unique.end()) unique.push_back(textures[i].get());
  }
  for (const Texture2D* t : unique) t->CheckReadable();

  // Tallest first, ties in order of appearance.
  std::vector<std::size_t> order(unique.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return unique[a]->height() > unique[b]->height(); });

  std::vector<std::pair<int, int>> sizes(unique.size());
  std::vector<Placement> placed(unique.size());
  int atlas = 0;
  for (int shrink = 1;; shrink *= 2) {
    for (std::size_t i = 0; i < unique.size(); ++i)
      sizes[i] = {unique[i]->width() == 0 ? 0 : std::max(1, unique[i]->width() / shrink),
                  unique[i]->height() == 0 ? 0 : std::max(1, unique[i]->height() / shrink)};
    for (int s = 1; s <= limit; s *= 2)
      if (Shelf(sizes, order, s, padding, placed)) {
        atlas = s;
        break;
      }
    if (atlas > 0) break;
    if (shrink > (1 << 24)) throw TextureError("PackTextures: " + std::to_string(unique.size()) + " textures cannot fit an atlas of " + std::to_string(limit));
  }

  // Sources may include this texture itself: that one is copied before resizing.
  std::optional<Texture2D> self;
  if (std::find(unique.begin(), unique.end(), this) != unique.end()) self.emplace(*this);
  Resize(atlas, atlas);
  for (std::size_t k = 0; k < unique.size(); ++k) {
    const Texture2D& src = unique[k] == this ? *self : *unique[k];
    const Placement& p = placed[k];
    if (p.w == src.width() && p.h == src.height()) {
      for (int j = 0; j < p.h; ++j) {
        const auto from = src.pixels_.begin() + static_cast<std::ptrdiff_t>(src.Index(0, j));
        std::transform(from, from + p.w, pixels_.begin() + static_cast<std::ptrdiff_t>(Index(p.x, p.y + j)),
                       [this](Color32 c) { return Store(c); });
      }
    } else {
      ResampleClamped(src.pixels_.data(), src.width(), src.height(), p.w, p.h, [&](int i, int j, Color32 c) { pixels_[Index(p.x + i, p.y + j)] = Store(c); });
    }
  }

  std::vector<Rect> rects(textures.size());
  const float s = static_cast<float>(atlas);
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (slot[i] == SIZE_MAX) continue;
    const Placement& p = placed[slot[i]];
    rects[i] = Rect(static_cast<float>(p.x) / s, static_cast<float>(p.y) / s, static_cast<float>(p.w) / s,
                    static_cast<float>(p.h) / s);
  }
  return rects;
}

bool Texture2D::WritePNG(const std::string& path) const {
  std::vector<std::uint8_t> png;
  try {
    png = EncodeToPNG();
    if (png.empty()) throw TextureError("texture '" + name_ + "' has no pixels to write");
  } catch (const TextureError& e) {
    Log::Error("engine", std::string("WritePNG: ") + e.what());
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!out) {
    Log::Error("engine", "WritePNG: cannot write texture '" + name_ + "' to " + path + "; check that the folder exists and is writable");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// RenderTexture

namespace {
std::shared_ptr<RenderTexture>& ActiveTarget() {
  static std::shared_ptr<RenderTexture> active;
  return active;
}
StaticResetter g_reset_active("engine.RenderTexture.active", [] { ActiveTarget().reset(); });
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(std::max(width, 0), std::max(height, 0)), depth_(depth), format_(format) {
  if (width <= 0 || height <= 0)
    Log::Error("engine", "RenderTexture needs a positive size, got " + Size(width, height) + "; it stays empty");
}

bool RenderTexture::Create() {
  if (width_ <= 0 || height_ <= 0) {
    Log::Error("engine", "RenderTexture '" + name_ + "' of size " + Size(width_, height_) + " cannot be created");
    return false;
  }
  created_ = true;
  return true;
}

void RenderTexture::Release() {
  if (created_) ++release_count_;
  created_ = false;
}

std::shared_ptr<RenderTexture> RenderTexture::active() { return ActiveTarget(); }
void RenderTexture::active(std::shared_ptr<RenderTexture> texture) { ActiveTarget() = std::move(texture); }

}  // namespace engine
