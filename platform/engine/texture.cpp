/*
 * Keeps texture pixels in main memory as four 8-bit channels and reads, writes, copies, rescales,
 * packs and saves them. Pixel methods first check that the texture is readable, block methods then
 * check the rectangle, and only after that is anything written. Incoming pixels pass through
 * Store, or through StoreBlock after a bulk write, so that pixels_ holds only what the format can
 * keep; in-place changes then bump the version. Scaling and atlas packing share one row-based
 * resampler. The render texture part tracks only size, created state and one process-wide active
 * target.
 */
#include "engine/texture.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/log.h"
#include "engine/reset.h"

namespace engine {
namespace {

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Every mode but Clamp repeats. C++ gives % the sign of the left operand, so with size 4, v = -1
// leaves -1 and the correction makes it 3. The size must be positive; callers return early for
// empty textures.
int Wrap(int v, int size, TextureWrapMode mode) {
  if (mode == TextureWrapMode::Clamp) return std::clamp(v, 0, size - 1);
  const int m = v % size;
  return m < 0 ? m + size : m;
}

// Place and size in the atlas, in pixels.
struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
};

// Shelf packing in a size x size square; rows fill left to right from the bottom.
bool Shelf(const std::vector<std::pair<int, int>>& sizes, const std::vector<std::size_t>& order, int size,
           int padding, std::vector<Placement>& out) {
  // x and y are the next free corner, row the height of the tallest entry on the current shelf. On
  // failure `out` may be partly filled, so it is only meaningful after a true result.
  int x = 0, y = 0, row = 0;
  for (std::size_t i : order) {
    const auto [w, h] = sizes[i];
    if (w > size || h > size) return false;
    // The x > 0 test keeps an entry at the start of a shelf from opening another one. With size 8
    // and padding 1, two 4 x 4 entries fail: the second would end at 5 + 4 = 9 on either axis.
    // With size 16 they share a shelf, at x = 0 and x = 5.
    if (x > 0 && x + w > size) {
      x = 0;
      y += row + padding;
      row = 0;
    }
    if (y + h > size) return false;
    out[i] = {x, y, w, h};
    // Padding is added after the fit test, so the last entry of a shelf may touch the edge of the
    // square.
    x += w + padding;
    row = std::max(row, h);
  }
  return true;
}

// Four channels as one vector (GCC and Clang vector extensions): each lane does exactly the
// single-precision arithmetic of one channel of GetPixelBilinear, so results are identical.
using Lanes = float __attribute__((vector_size(16)));
using Ints = std::int32_t __attribute__((vector_size(16)));
using Bytes4 = std::uint8_t __attribute__((vector_size(4)));

// Color32::From of each channel: v * 255 clamped to 0..255 and rounded half up, worked as
// trunc(x) plus whether the (exact) fraction reaches one half. (Lanes are never NaN here.)
inline Color32 ToBytes(Lanes v) {
  Lanes x = v * 255.f;
  // Clamping comes before the integer conversion, which is undefined for values an int cannot
  // hold. It also caps the result: 255 has no fraction, so rounding cannot reach 256.
  x = x < 0.f ? Lanes{} : x;
  x = x > 255.f ? Lanes{} + 255.f : x;
  Ints n = __builtin_convertvector(x, Ints);
  // A true lane is -1, so subtracting the comparison adds one: 0.5 gives 127.5, truncated to 127,
  // fraction 0.5, result 128.
  n -= (x - __builtin_convertvector(n, Lanes)) >= 0.5f;  // true is -1
#if defined(__SSE2__)
  // Two saturating packs put the four 0..255 lanes in the low four bytes.
  __m128i packed = _mm_packs_epi32(reinterpret_cast<__m128i>(n), reinterpret_cast<__m128i>(n));
  packed = _mm_packus_epi16(packed, packed);
  const std::uint32_t word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
  Color32 c;
  // Lane 0 sits in the lowest byte of the word, which is the first byte in memory on these
  // little-endian machines, so the lanes land in r, g, b, a order.
  std::memcpy(static_cast<void*>(&c), &word, sizeof word);
  return c;
#else
  const Bytes4 b = __builtin_convertvector(n, Bytes4);
  return Color32(b[0], b[1], b[2], b[3]);
#endif
}

// byte / 255 through a double product rounds to the same float as the division Color32::ToColor
// does, for each of the 256 bytes, and is cheaper than dividing.
constexpr float Unit(int byte) { return static_cast<float>(static_cast<double>(byte) * (1.0 / 255.0)); }
constexpr bool UnitIsToColor() {
  for (int k = 0; k < 256; ++k)
    if (Unit(k) != Color32(static_cast<std::uint8_t>(k), 0, 0, 0).ToColor().r) return false;
  return true;
}
// Checks the claim above for all 256 bytes at compile time; if ToColor ever rounds differently,
// the build stops here instead of the resampler drifting from GetPixelBilinear.
static_assert(UnitIsToColor());

// One source row as Color32::ToColor values, worked on the whole row at once.
void UnitRow(const Color32* row, std::size_t n, Lanes* out) {
  // Reads the row as 4 * n plain bytes, which relies on Color32 being four packed bytes. `out`
  // must have room for n vectors, one per pixel.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
  auto* lanes = reinterpret_cast<float*>(out);
  for (std::size_t k = 0; k < 4 * n; ++k) lanes[k] = Unit(bytes[k]);
}

// Bilinear resampling of sw x sh pixels (edges clamped) to w x h pixels written to `out`, rows
// `stride` pixels apart: GetPixelBilinear at each pixel centre, with the same arithmetic but the
// column and row terms worked out once and each source row converted once while in use.
void ResampleClamped(const Color32* pixels, int sw, int sh, int w, int h, Color32* out, std::size_t stride) {
  if (sw == 0 || sh == 0) {
    for (int j = 0; j < h; ++j) std::fill_n(out + static_cast<std::size_t>(j) * stride, w, Color32::From(Color::clear));
    return;
  }
  // The two source positions to blend along one axis and the weight of `hi`.
  struct Tap {
    std::size_t lo, hi;
    float t;
  };
  const auto taps = [](int n, int size) {
    std::vector<Tap> out(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
      const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
      // Maps a target pixel centre to source coordinates. Going from 2 to 4 pixels, i = 1 gives u
      // = 0.375 and f = 0.25, so pixels 0 and 1 blend with weight 0.25. i = 0 gives f = -0.25:
      // both positions clamp to 0, and the weight of 0.75 has no effect.
      const float f = u * static_cast<float>(size) - 0.5f;
      const float f0 = std::floor(f);
      const int k = static_cast<int>(f0);
      out[static_cast<std::size_t>(i)] = {static_cast<std::size_t>(std::clamp(k, 0, size - 1)),
                                          static_cast<std::size_t>(std::clamp(k + 1, 0, size - 1)), f - f0};
    }
    return out;
  };
  const auto xs = taps(w, sw), ys = taps(h, sh);
  const auto sws = static_cast<std::size_t>(sw);
  // The two converted rows held; fetching one never drops the other one the output row needs.
  std::vector<Lanes> held[2] = {std::vector<Lanes>(sws), std::vector<Lanes>(sws)};
  // SIZE_MAX marks a slot that holds no row yet.
  std::size_t held_row[2] = {SIZE_MAX, SIZE_MAX};
  const auto row = [&](std::size_t r, std::size_t keep) -> const Lanes* {
    for (int k = 0; k < 2; ++k)
      if (held_row[k] == r) return held[k].data();
    // Overwrites the slot that does not hold `keep`. Moving from source rows 0 and 1 to rows 1 and
    // 2, row 1 is found in slot 1, and row 2 replaces row 0 in slot 0.
    const int k = held_row[0] == keep ? 1 : 0;
    UnitRow(pixels + r * sws, sws, held[k].data());
    held_row[k] = r;
    return held[k].data();
  };
  for (int j = 0; j < h; ++j) {
    const Tap& y = ys[static_cast<std::size_t>(j)];
    const Lanes* bottom = row(y.lo, y.hi);
    // `bottom` points into one of the two slots, so this call names y.lo as the row to keep;
    // otherwise the pointer could end up showing another row.
    const Lanes* top = row(y.hi, y.lo);
    Color32* dst = out + static_cast<std::size_t>(j) * stride;
    for (const Tap& x : xs) {
      // Blends along x first and then along y, as GetPixelBilinear does. Swapping the two could
      // change the float rounding and so break the identical results.
      const Lanes lower = bottom[x.lo] + (bottom[x.hi] - bottom[x.lo]) * x.t;
      const Lanes upper = top[x.lo] + (top[x.hi] - top[x.lo]) * x.t;
      *dst++ = ToBytes(lower + (upper - lower) * y.t);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texture2D

std::uint64_t Texture2D::Version::Next() {
  // One atomic counter serves all textures, so a number is handed out once per process, even
  // across threads. The first one is 1.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipmap)
    : Texture(width, height), format_(format), mipmap_(mipmap) {
  // Tested before the casts below, where a negative int would become a huge size.
  if (width < 0 || height < 0) throw TextureError("Texture2D size must not be negative, got " + Size(width, height));
  // The fill goes through Store as well, so a new RGB24 texture already has alpha 255.
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Store(Color32{}));
}

int Texture2D::mipmapCount() const {
  if (!mipmap_) return 1;
  int n = 1;
  // Halves the longer side down to 1: 256 x 64 takes eight halvings and gives 9. Sides of 0 or 1
  // give 1. This is only a count; pixels_ has room for the full-size level alone.
  for (int s = std::max(width_, height_); s > 1; s /= 2) ++n;
  return n;
}

std::size_t Texture2D::Index(int x, int y) const {
  // Row by row, without gaps. Both factors are widened before multiplying, so a large texture does
  // not overflow int.
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
}

void Texture2D::CheckReadable() const {
  if (!readable_) throw TextureError("Texture '" + name_ + "' is not readable (Apply made it no longer readable)");
}

void Texture2D::CheckBlock(int x, int y, int w, int h, std::size_t count, const char* what) const {
  // Negative sizes are refused first, so the casts in the count test below only see values of zero
  // or more. Empty blocks inside the bounds pass.
  if (w < 0 || h < 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_)
    throw TextureError(std::string(what) + ": block at (" + std::to_string(x) + ", " + std::to_string(y) + ") of " +
                       Size(w, h) + " lies outside texture '" + name_ + "' of " + Size(width_, height_));
  if (count != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
    throw TextureError(std::string(what) + ": " + std::to_string(count) + " pixels given for a block of " + Size(w, h) +
                       " in texture '" + name_ + "'");
}

// RGB24 loses its alpha and Alpha8 its colour; other formats keep all four channels. Applying it
// twice changes nothing more, so stored pixels may pass through again.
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
  // An empty texture ignores the write and keeps its version. The test must come before Wrap,
  // which would divide by zero in the repeating modes.
  if (width_ == 0 || height_ == 0) return;
  pixels_[Index(Wrap(x, width_, wrap_mode_), Wrap(y, height_, wrap_mode_))] = Store(color);
  version_.Bump();
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  CheckReadable();
  if (width_ == 0 || height_ == 0) return Color::clear;
  // The half pixel puts whole numbers on pixel centres: with width 4, u = 0.5 gives fx = 1.5,
  // halfway between pixels 1 and 2.
  const float fx = u * static_cast<float>(width_) - 0.5f, fy = v * static_cast<float>(height_) - 0.5f;
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float tx = fx - x0f, ty = fy - y0f;
  const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  // Each neighbour is wrapped on its own, so in a repeating mode a sample at the edge blends with
  // the opposite side.
  auto at = [&](int x, int y) { return pixels_[Index(Wrap(x, width_, wrap_mode_), Wrap(y, height_, wrap_mode_))].ToColor(); };
  const Color bottom = Color::LerpUnclamped(at(x0, y0), at(x0 + 1, y0), tx);
  const Color top = Color::LerpUnclamped(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
  return Color::LerpUnclamped(bottom, top, ty);
}

std::vector<Color> Texture2D::GetPixels() const { return GetPixels(0, 0, width_, height_); }

std::vector<Color> Texture2D::GetPixels(int x, int y, int block_width, int block_height) const {
  CheckReadable();
  // The count is worked out from the block itself, so only the bounds test can fail here. The max
  // calls keep a negative size from being cast before CheckBlock rejects it.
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
  // All checks come before the first write, so a refused call leaves pixels and version as they
  // were.
  CheckBlock(x, y, block_width, block_height, colors.size(), "SetPixels");
  // Runs through the input row by row from the block's corner at (x, y), the same layout GetPixels
  // returns.
  std::size_t k = 0;
  for (int j = 0; j < block_height; ++j)
    for (int i = 0; i < block_width; ++i) pixels_[Index(x + i, y + j)] = Store(colors[k++]);
  version_.Bump();
}

void Texture2D::SetPixels32(std::span<const Color32> colors) {
  CheckReadable();
  CheckBlock(0, 0, width_, height_, colors.size(), "SetPixels32");
  for (std::size_t k = 0; k < colors.size(); ++k) pixels_[k] = Store(colors[k]);
  version_.Bump();
}

std::vector<Color32> Texture2D::GetPixels32(int x, int y, int block_width, int block_height) const {
  CheckReadable();
  CheckBlock(x, y, block_width, block_height,
             static_cast<std::size_t>(std::max(block_width, 0)) * static_cast<std::size_t>(std::max(block_height, 0)),
             "GetPixels32");
  std::vector<Color32> out;
  out.reserve(static_cast<std::size_t>(block_width) * static_cast<std::size_t>(block_height));
  for (int j = 0; j < block_height; ++j) {
    // Rows of a block lie width_ apart in storage, so each one is appended separately.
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
  version_.Bump();
}

void Texture2D::CopyPixels32(const Texture2D& source, int source_x, int source_y, int block_width, int block_height,
                             int x, int y) {
  CheckReadable();
  source.CheckReadable();
  const std::size_t count =
      static_cast<std::size_t>(std::max(block_width, 0)) * static_cast<std::size_t>(std::max(block_height, 0));
  source.CheckBlock(source_x, source_y, block_width, block_height, count, "CopyPixels32 (source)");
  CheckBlock(x, y, block_width, block_height, count, "CopyPixels32");
  // Pixels can be copied as they are when both formats match, since the source has already reduced
  // them, or when the target keeps all four channels. Otherwise each one goes through Store.
  const bool same_store = format_ == source.format_ || format_ == TextureFormat::RGBA32 || format_ == TextureFormat::ARGB32;
  // Rows of one texture may overlap when it copies into itself: those go through a buffer.
  std::vector<Color32> row;
  for (int j = 0; j < block_height; ++j) {
    const Color32* from = source.pixels_.data() + source.Index(source_x, source_y + j);
    if (&source == this) {
      row.assign(from, from + block_width);
      from = row.data();
    }
    Color32* to = pixels_.data() + Index(x, y + j);
    if (same_store) std::copy_n(from, block_width, to);
    else std::transform(from, from + block_width, to, [this](Color32 c) { return Store(c); });
  }
  version_.Bump();
}

void Texture2D::Apply(bool update_mipmaps, bool make_no_longer_readable) {
  (void)update_mipmaps;
  CheckReadable();
  ++apply_count_;
  if (make_no_longer_readable) {
    // Further pixel calls on this texture, Apply included, now throw. The pixels themselves stay
    // in place, and the version moves because readability changed.
    readable_ = false;
    version_.Bump();
  }
}

void Texture2D::Resize(int width, int height) { Resize(width, height, format_, mipmap_); }

void Texture2D::Resize(int width, int height, TextureFormat format, bool mipmap) {
  CheckReadable();
  if (width < 0 || height < 0) throw TextureError("Resize of '" + name_ + "' to a negative size " + Size(width, height));
  width_ = width;
  height_ = height;
  // Set before the refill below, because Store reads format_. The old pixels are discarded, not
  // scaled.
  format_ = format;
  mipmap_ = mipmap;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Store(Color32{}));
  version_.Bump();
}

void Texture2D::StoreBlock(int x, int y, int w, int h) {
  // Store changes nothing for the other formats, so the pass over the block can be skipped.
  if (format_ != TextureFormat::RGB24 && format_ != TextureFormat::Alpha8) return;
  for (int j = 0; j < h; ++j) {
    Color32* row = pixels_.data() + Index(x, y + j);
    std::transform(row, row + w, row, [this](Color32 c) { return Store(c); });
  }
}

// Returns blended pixels that have not been through Store; both callers run StoreBlock on them
// afterwards.
std::vector<Color32> Texture2D::Resampled(int width, int height) const {
  CheckReadable();
  if (width < 0 || height < 0) throw TextureError("Scale of '" + name_ + "' to a negative size " + Size(width, height));
  // Edges clamped, so they do not bleed across when resizing.
  std::vector<Color32> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  ResampleClamped(pixels_.data(), width_, height_, width, height, out.data(), static_cast<std::size_t>(width));
  return out;
}

void Texture2D::ScaleBilinear(int width, int height) {
  // Must come first: Resampled reads the old width_ and height_, and if it throws the texture is
  // unchanged. StoreBlock in turn needs the new width_ to find its rows.
  pixels_ = Resampled(width, height);
  width_ = width;
  height_ = height;
  StoreBlock(0, 0, width, height);
  version_.Bump();
}

Texture2D Texture2D::ScaledBilinear(int width, int height) const {
  Texture2D out(0, 0, format_, mipmap_);
  // Copies the state held in the Texture base; the size is set again below to match the resampled
  // pixels.
  out.Texture::operator=(*this);
  out.readable_ = readable_;
  out.apply_count_ = apply_count_;
  out.pixels_ = Resampled(width, height);
  out.width_ = width;
  out.height_ = height;
  out.StoreBlock(0, 0, width, height);
  return out;
}

// Works in stages: gather the distinct textures, find a layout, resize this texture to the atlas,
// draw each source, then give a rectangle for each input. An empty list still makes a 1 x 1 atlas.
std::vector<Rect> Texture2D::PackTextures(const std::vector<std::shared_ptr<Texture2D>>& textures, int padding,
                                          int maximum_atlas_size) {
  CheckReadable();
  padding = std::max(padding, 0);
  // The largest power of two not above the limit.
  int limit = 1;
  while (limit <= maximum_atlas_size / 2) limit *= 2;

  // Each distinct texture once, in order of first appearance.
  std::vector<const Texture2D*> unique;
  // Maps each input to its entry in `unique`; SIZE_MAX stays for null inputs.
  std::vector<std::size_t> slot(textures.size(), SIZE_MAX);
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (!textures[i]) continue;
    auto it = std::find(unique.begin(), unique.end(), textures[i].get());
    // For a texture not seen before this is the current length of `unique`, the index it gets from
    // the push_back below. It is taken first because push_back may invalidate the iterator.
    slot[i] = static_cast<std::size_t>(it - unique.begin());
    if (it == unique.end()) unique.push_back(textures[i].get());
  }
  for (const Texture2D* t : unique) t->CheckReadable();

  // Tallest first, ties in order of appearance.
  std::vector<std::size_t> order(unique.size());
  std::iota(order.begin(), order.end(), 0);
  // With falling heights the first entry of a shelf sets its height, which wastes less space. The
  // stable sort keeps equal heights in input order, so the layout is repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return unique[a]->height() > unique[b]->height(); });

  std::vector<std::pair<int, int>> sizes(unique.size());
  std::vector<Placement> placed(unique.size());
  int atlas = 0;
  // Tries every atlas size up to the limit before halving all textures together. With a limit of
  // 64, one 200 x 100 texture fails at full size and at 100 x 50, then fits as 50 x 25. Sides stop
  // shrinking at 1, while empty ones stay 0.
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
    // Ends the search when even textures shrunk to single pixels, with their padding, do not fit.
    // This texture has not been resized yet, so it keeps its content.
    if (shrink > (1 << 24)) throw TextureError("PackTextures: " + std::to_string(unique.size()) + " textures cannot fit an atlas of " + std::to_string(limit));
  }

  // Sources may include this texture itself: that one is copied before resizing.
  std::optional<Texture2D> self;
  if (std::find(unique.begin(), unique.end(), this) != unique.end()) self.emplace(*this);
  Resize(atlas, atlas);
  for (std::size_t k = 0; k < unique.size(); ++k) {
    // The list still points at this texture, which by now is the blank atlas, so its copy is read
    // instead.
    const Texture2D& src = unique[k] == this ? *self : *unique[k];
    const Placement& p = placed[k];
    // Textures placed at full size are copied exactly; shrunk ones are resampled straight into the
    // atlas, with the atlas width as the row distance.
    if (p.w == src.width() && p.h == src.height()) {
      for (int j = 0; j < p.h; ++j)
        std::copy_n(src.pixels_.data() + src.Index(0, j), p.w, pixels_.data() + Index(p.x, p.y + j));
    } else {
      ResampleClamped(src.pixels_.data(), src.width(), src.height(), p.w, p.h, pixels_.data() + Index(p.x, p.y),
                      static_cast<std::size_t>(width_));
    }
    // The atlas may have another format than the source, so the copied pixels are reduced to what
    // it keeps.
    StoreBlock(p.x, p.y, p.w, p.h);
  }
  // Resize has bumped the version already, but the pixels were drawn after that.
  version_.Bump();

  std::vector<Rect> rects(textures.size());
  const float s = static_cast<float>(atlas);
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (slot[i] == SIZE_MAX) continue;
    const Placement& p = placed[slot[i]];
    // Rectangles are fractions of the atlas: in one of 16 pixels, x = 8 and w = 4 give 0.5 and
    // 0.25. Repeated inputs share a rectangle, and null ones keep a default Rect.
    rects[i] = Rect(static_cast<float>(p.x) / s, static_cast<float>(p.y) / s, static_cast<float>(p.w) / s,
                    static_cast<float>(p.h) / s);
  }
  return rects;
}

bool Texture2D::WritePNG(const std::string& path) const {
  std::vector<std::uint8_t> png;
  try {
    // Encoded before the file is opened, since opening truncates it; a texture that cannot be
    // encoded leaves an existing file alone. A TextureError is logged and becomes a false result.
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
  // Created on first use, so it is ready even for calls made during static initialisation. It
  // shares ownership, so the active target lives at least until it is replaced or reset.
  static std::shared_ptr<RenderTexture> active;
  return active;
}
StaticResetter g_reset_active("engine.RenderTexture.active", [] { ActiveTarget().reset(); });
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(std::max(width, 0), std::max(height, 0)), depth_(depth), format_(format) {
  // Unlike Texture2D, a bad size is logged and not thrown. The sides were clamped to zero or more
  // above, and Create later refuses such a texture.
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
  // Counts only releases of a created texture: Create followed by two Release calls counts one.
  if (created_) ++release_count_;
  created_ = false;
}

std::shared_ptr<RenderTexture> RenderTexture::active() { return ActiveTarget(); }
// Passing null leaves no active target. The previous one loses this reference and is destroyed if
// nobody else holds it.
void RenderTexture::active(std::shared_ptr<RenderTexture> texture) { ActiveTarget() = std::move(texture); }

}  // namespace engine
