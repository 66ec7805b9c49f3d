/*
 * Tests textures through their public interface: pixel access, resampling, content versions, PNG,
 * atlas packing and the state of render textures. Images are built from small known colours or
 * from seeded noise, so expected bytes can be worked out by hand or by sampling the source again.
 * PNG output is decoded by a separate reader, so an error shared by the engine's writer and reader
 * cannot hide itself. Tests of refused input keep a copy of the pixels from before the call and
 * compare it afterwards.
 */
#include "engine/texture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/reset.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::Texture2D;
using engine::TextureFormat;
using Bytes = std::vector<std::uint8_t>;

// The header fields and raw rows that Decode found. They stay zero and empty when the file cannot
// be read.
struct Png {
  std::uint32_t width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  Bytes pixels;  // rows from the top, 3 or 4 bytes a pixel as stored
};

// Reads the file with libpng's full interface, apart from the engine's own reader.
Png Decode(const Bytes& file) {
  Png out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The callback's reading position: `at` moves forward by what libpng has taken so far.
  struct Source {
    const Bytes* data;
    std::size_t at;
  } source{&file, 0};
  png_set_read_fn(png, &source, [](png_structp p, png_bytep to, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(p));
    // Running past the end is raised as a libpng error, so a short file is reported and not read
    // beyond its buffer.
    if (s->at + n > s->data->size()) png_error(p, "short file");
    std::memcpy(to, s->data->data() + s->at, n);
    s->at += n;
  });
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not read the file";
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
  }
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  out.color_type = png_get_color_type(png, info);
  // Bytes in one row with no conversion asked for: 12 for three RGBA pixels, 600 for 200 RGB
  // pixels.
  const std::size_t row = png_get_rowbytes(png, info);
  out.pixels.resize(row * out.height);
  std::vector<png_bytep> rows(out.height);
  // libpng wants one pointer per row; these all point into the single pixel block, one row length
  // apart, so the rows end up packed together.
  for (std::size_t y = 0; y < out.height; ++y) rows[y] = out.pixels.data() + y * row;
  png_read_image(png, rows.data());
  // Reads on to the end chunk, so a fault after the image data counts as a failure too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A channel is stored as value * 255, rounded and clamped: 0.5 gives 127.5 and so 128, 1.2 gives
// 255, -1 gives 0, and 0.25 gives 63.75 and so 64.
TEST(Texture2DPixels, StoreEightBitsPerChannelAsTheFormatAllows) {
  Texture2D rgba(4, 2);
  EXPECT_EQ(rgba.GetPixel(3, 1), Color::clear);
  rgba.SetPixel(1, 0, Color(0.5f, 1.2f, -1.f, 0.25f));
  EXPECT_EQ(rgba.raw()[1], Color32(128, 255, 0, 64));  // rounded, clamped
  // Reading gives the stored byte back as a float, 128 / 255 and not the 0.5 that was written.
  EXPECT_EQ(rgba.GetPixel(1, 0), Color32(128, 255, 0, 64).ToColor());

  Texture2D rgb(2, 2, TextureFormat::RGB24);
  rgb.SetPixel(0, 0, Color(0.2f, 0.4f, 0.6f, 0.f));
  EXPECT_FLOAT_EQ(rgb.GetPixel(0, 0).a, 1.f);
  EXPECT_FLOAT_EQ(rgb.GetPixel(1, 1).a, 1.f);  // new RGB texels are opaque
  Texture2D alpha(2, 2, TextureFormat::Alpha8);
  alpha.SetPixel(0, 0, Color(0.f, 0.f, 0.f, 0.5f));
  // The black that was passed in is dropped: Alpha8 holds colour at 255 and keeps just the alpha,
  // 127.5 rounded to 128.
  EXPECT_EQ(alpha.raw()[0], Color32(255, 255, 255, 128));
}

// On a 3 x 2 texture, (3, 2) wraps to (0, 0) and (-1, -1) to (2, 1), so the two coloured corners
// show which rule was used. With Clamp the same kind of coordinate lands on the nearest edge
// pixel, and writes follow the rule as reads do.
TEST(Texture2DPixels, OutsideCoordinatesWrapOrClamp) {
  Texture2D t(3, 2);
  t.SetPixel(0, 0, Color::red);
  t.SetPixel(2, 1, Color::blue);
  EXPECT_EQ(t.GetPixel(3, 2), Color::red);    // repeat
  EXPECT_EQ(t.GetPixel(-1, -1), Color::blue);
  t.wrapMode(engine::TextureWrapMode::Clamp);
  EXPECT_EQ(t.GetPixel(99, 99), Color::blue);
  EXPECT_EQ(t.GetPixel(-5, -5), Color::red);
  t.SetPixel(-1, 0, Color::green);  // clamps onto (0, 0)
  EXPECT_EQ(t.GetPixel(0, 0), Color::green);
}

TEST(Texture2DPixels, BlocksRunInRowsFromTheBottomAndBadBlocksChangeNothing) {
  Texture2D t(4, 4);
  const std::vector<Color> block = {Color::red, Color::green, Color::blue, Color::white, Color::black, Color::cyan};
  // Covers x 1 to 3 and y 2 to 3. The first three colours fill row 2 and the last three row 3.
  t.SetPixels(1, 2, 3, 2, block);
  EXPECT_EQ(t.GetPixel(1, 2), Color::red);
  EXPECT_EQ(t.GetPixel(3, 2), Color::blue);
  EXPECT_EQ(t.GetPixel(1, 3), Color::white);
  EXPECT_EQ(t.GetPixels(1, 2, 3, 2), block);

  // Each refused call below breaks one condition, and one comparison at the end shows that none of
  // them wrote a part of its block.
  const auto before = t.raw();
  EXPECT_THROW(t.SetPixels(2, 2, 3, 2, block), engine::TextureError);  // runs off the right edge
  EXPECT_THROW(t.SetPixels(0, 0, 2, 2, block), engine::TextureError);  // wrong pixel count
  EXPECT_THROW(t.SetPixels(std::vector<Color>(15)), engine::TextureError);
  EXPECT_THROW(t.GetPixels(-1, 0, 2, 2), engine::TextureError);
  EXPECT_EQ(t.raw(), before);

  // The second argument gives up readability, so this must come after the checks that read pixels.
  t.Apply(true, true);
  EXPECT_EQ(t.applyCount(), 1);
  EXPECT_FALSE(t.isReadable());
  EXPECT_THROW(t.GetPixel(0, 0), engine::TextureError);
  EXPECT_THROW(Texture2D(-1, 4), engine::TextureError);
}

// With two pixels the centres lie at u = 0.25 and 0.75, so u = 0.5 mixes both equally. Clamp
// matters here: with Repeat, u = 0 would mix the first pixel with the last and give grey.
TEST(Texture2DPixels, BilinearSamplingAndScaling) {
  Texture2D t(2, 1);
  t.wrapMode(engine::TextureWrapMode::Clamp);
  t.SetPixel(0, 0, Color::black);
  t.SetPixel(1, 0, Color::white);
  EXPECT_FLOAT_EQ(t.GetPixelBilinear(0.5f, 0.5f).r, 0.5f);   // halfway between the texel centres
  EXPECT_FLOAT_EQ(t.GetPixelBilinear(0.25f, 0.5f).r, 0.f);   // on the first centre
  EXPECT_FLOAT_EQ(t.GetPixelBilinear(0.f, 0.5f).r, 0.f);     // clamped edge

  t.ScaleBilinear(4, 2);
  ASSERT_EQ(t.width(), 4);
  ASSERT_EQ(t.height(), 2);
  EXPECT_EQ(t.GetPixel(0, 0), Color::black);  // edges do not bleed
  EXPECT_EQ(t.GetPixel(3, 1), Color::white);
  // Pixel 1 of 4 has its centre at u = 0.375, which is 0.375 * 2 - 0.5 = 0.25 of the way from
  // black to white. The tolerance is one byte step, since the result is stored in 8 bits.
  EXPECT_NEAR(t.GetPixel(1, 0).r, 0.25f, 1.f / 255.f);
  t.Resize(8, 8);
  EXPECT_EQ(t.raw().size(), 64u);
  EXPECT_EQ(t.GetPixel(3, 1), Color::clear);
}

// Random bytes in every channel, so each of the 256 values meets every rounding case.
Texture2D Noise(int w, int h, std::uint32_t seed, TextureFormat format = TextureFormat::RGBA32) {
  Texture2D t(w, h, format);
  std::vector<Color32> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (auto& p : px) {
    // Unsigned arithmetic wraps, so the sequence is the same on each run and a failing case can be
    // repeated from its seed.
    seed = seed * 1664525u + 1013904223u;
    p = Color32(std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(seed >> 8), std::uint8_t(seed >> 4));
  }
  t.SetPixels32(px);
  // Sampled reads through the texture's own wrap mode, so it must be Clamp for edge pixels not to
  // mix with the opposite edge.
  t.wrapMode(engine::TextureWrapMode::Clamp);
  return t;
}

// What resampling must give: the clamped bilinear sample at each pixel centre, as a byte.
std::vector<Color32> Sampled(const Texture2D& source, int w, int h) {
  // Filled row by row from the bottom, the order of raw(), so the two can be compared directly.
  std::vector<Color32> out;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      out.push_back(Color32::From(source.GetPixelBilinear((static_cast<float>(i) + 0.5f) / static_cast<float>(w),
                                                          (static_cast<float>(j) + 0.5f) / static_cast<float>(h))));
  return out;
}

// Compares both scaling calls byte for byte with plain sampling. The sizes cover halving,
// quartering, uneven shrinking, growing, an unchanged size, one pixel as result and as source, and
// a case that shrinks one side while the other grows.
TEST(Texture2DPixels, ResamplingIsBilinearSamplingPixelForPixel) {
  const struct {
    int sw, sh, w, h;
  } sizes[] = {{128, 64, 64, 32}, {256, 64, 64, 16}, {37, 23, 18, 11}, {37, 23, 90, 50},
               {40, 40, 40, 40}, {5, 3, 1, 1},     {1, 1, 4, 3},     {64, 128, 63, 129}};
  std::uint32_t seed = 7;
  for (const auto& z : sizes) {
    SCOPED_TRACE(std::to_string(z.sw) + "x" + std::to_string(z.sh) + " to " + std::to_string(z.w) + "x" + std::to_string(z.h));
    // A new seed for each size gives each case its own picture.
    const Texture2D source = Noise(z.sw, z.sh, ++seed);
    const auto expected = Sampled(source, z.w, z.h);
    // ScaleBilinear replaces the pixels of the object it is called on, so it works on a copy and
    // the source stays available for ScaledBilinear.
    Texture2D scaled = source;
    scaled.ScaleBilinear(z.w, z.h);
    EXPECT_EQ(scaled.raw(), expected);
    const Texture2D copy = source.ScaledBilinear(z.w, z.h);
    EXPECT_EQ(copy.raw(), expected);
    EXPECT_EQ(source.width(), z.sw);  // the copy leaves its source alone
    EXPECT_EQ(copy.wrapMode(), source.wrapMode());
  }
  // The format's rule holds for resampled pixels: RGB24 keeps alpha 1, Alpha8 keeps colour 1.
  for (TextureFormat f : {TextureFormat::RGB24, TextureFormat::Alpha8}) {
    // The noise passes through SetPixels32, which already applies the format's rule, so the source
    // itself holds opaque alpha or white colour.
    const Texture2D source = Noise(30, 20, 99, f);
    auto expected = Sampled(source, 16, 9);
    for (auto& c : expected) {
      if (f == TextureFormat::RGB24) c.a = 255;
      else c.r = c.g = c.b = 255;
    }
    EXPECT_EQ(source.ScaledBilinear(16, 9).raw(), expected);
    Texture2D scaled = source;
    scaled.ScaleBilinear(16, 9);
    EXPECT_EQ(scaled.raw(), expected);
  }
  // An empty texture resamples to transparent black; a negative size changes nothing.
  Texture2D empty(0, 0);
  empty.ScaleBilinear(2, 2);
  EXPECT_EQ(empty.raw(), std::vector<Color32>(4, Color32()));
  Texture2D kept = Noise(4, 4, 1);
  const auto before = kept.raw();
  // Each call has one negative side, so width and height are both covered, and both the in-place
  // and the copying form must throw.
  EXPECT_THROW(kept.ScaleBilinear(-1, 2), engine::TextureError);
  EXPECT_THROW((void)kept.ScaledBilinear(2, -1), engine::TextureError);
  EXPECT_EQ(kept.raw(), before);
  EXPECT_EQ(kept.width(), 4);
}

TEST(Texture2DPixels, EveryChangeGivesANewContentVersionAndReadsDoNot) {
  Texture2D t(4, 4), other(2, 2);
  const auto png = Noise(3, 3, 5).EncodeToPNG();
  std::vector<std::uint64_t> seen = {t.contentVersion(), other.contentVersion()};
  // Looks through all versions seen so far and not just the last one, since a number must not come
  // back later. It then records the new one, so the calls have to follow each change directly.
  const auto changed = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(std::find(seen.begin(), seen.end(), t.contentVersion()), seen.end());
    seen.push_back(t.contentVersion());
  };
  t.SetPixel(0, 0, Color::red);
  changed("SetPixel");
  t.SetPixels(0, 0, 1, 1, std::vector<Color>{Color::blue});
  changed("SetPixels");
  // Writes sixteen transparent pixels. What counts is that the write happened, so the version must
  // change whatever the pixels held before.
  t.SetPixels32(std::vector<Color32>(t.raw().size()));
  changed("SetPixels32");
  t.SetPixels32(1, 1, 1, 1, std::vector<Color32>{Color32(1, 2, 3, 4)});
  changed("SetPixels32 block");
  t.CopyPixels32(other, 0, 0, 2, 2, 0, 0);
  changed("CopyPixels32");
  t.Resize(5, 5);
  changed("Resize");
  t.ScaleBilinear(3, 3);
  changed("ScaleBilinear");
  t.PackTextures({std::make_shared<Texture2D>(2, 2)}, 0, 8);
  changed("PackTextures");
  ASSERT_TRUE(t.LoadImage(png));
  changed("LoadImage");
  // A copy gets a number of its own although its pixels are equal, and so does the target of an
  // assignment, because Version draws a new value in both cases.
  const Texture2D copy = t;
  EXPECT_NE(copy.contentVersion(), t.contentVersion());
  Texture2D assigned(1, 1);
  assigned = t;
  EXPECT_NE(assigned.contentVersion(), t.contentVersion());
  EXPECT_NE(t.ScaledBilinear(2, 2).contentVersion(), t.contentVersion());

  // Reads, a plain Apply, a new name and a refused image must all leave this number alone.
  const auto version = t.contentVersion();
  (void)t.GetPixels32();
  (void)t.GetPixelBilinear(0.5f, 0.5f);
  (void)t.EncodeToPNG();
  t.Apply();
  t.name("renamed");
  EXPECT_FALSE(t.LoadImage(AsBytes("not a png")));
  EXPECT_EQ(t.contentVersion(), version);
  // Losing readability counts as a change. It is done last because later pixel reads would throw.
  t.Apply(true, true);
  changed("no longer readable");
}

// Colour type 6 is RGB with alpha in PNG. A row takes 3 * 4 = 12 bytes, so texture pixel (2, 1) is
// the third of the top row, at byte 8, and (0, 0) starts the second row, at byte 12.
TEST(Texture2DPng, HeaderChunksAndPixelsDecodeBack) {
  Texture2D t(3, 2);
  t.SetPixel(0, 0, Color(1.f, 0.f, 0.f, 1.f));
  t.SetPixel(2, 1, Color32(10, 20, 30, 40).ToColor());
  const Png png = Decode(t.EncodeToPNG());
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.color_type, 6);
  ASSERT_EQ(png.pixels.size(), 24u);
  // PNG rows run from the top: texture row 1 comes first.
  EXPECT_EQ(Bytes(png.pixels.begin() + 8, png.pixels.begin() + 12), (Bytes{10, 20, 30, 40}));
  EXPECT_EQ(Bytes(png.pixels.begin() + 12, png.pixels.begin() + 16), (Bytes{255, 0, 0, 255}));
}

// Colour type 2 is RGB without alpha. Red holds x and green holds y, so a pixel tells where it
// came from: image row 99, column 150 must read red 150 and green 0, as it is texture row 0.
TEST(Texture2DPng, RgbHasThreeChannelsAndAnEmptyTextureHasNoPng) {
  Texture2D t(200, 100, TextureFormat::RGB24);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) t.SetPixel(x, y, Color32(std::uint8_t(x), std::uint8_t(y), 7, 255).ToColor());
  const Png png = Decode(t.EncodeToPNG());
  EXPECT_EQ(png.color_type, 2);
  ASSERT_EQ(png.pixels.size(), 200u * 100u * 3u);
  // Top row of the image is texture row 99.
  EXPECT_EQ(png.pixels[0 * 3 + 1], 99);
  EXPECT_EQ(png.pixels[(99 * 200 + 150) * 3 + 0], 150);
  EXPECT_EQ(png.pixels[(99 * 200 + 150) * 3 + 1], 0);

  Texture2D empty(0, 0);
  EXPECT_TRUE(empty.EncodeToPNG().empty());
  // With no image to encode, WritePNG has to report failure for a path that could otherwise be
  // written.
  EXPECT_FALSE(empty.WritePNG((std::filesystem::temp_directory_path() / "naval_empty.png").string()));
}

TEST(Texture2DPng, LoadImageReadsBackWhatEncodeWrote) {
  Texture2D source(5, 3);
  // Red changes with x, green with y and alpha with x, so swapped rows, mirrored columns or a lost
  // alpha channel would show in the comparison.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) source.SetPixel(x, y, Color32(std::uint8_t(x * 50), std::uint8_t(y * 80), 9, std::uint8_t(255 - x)).ToColor());
  // Begins with another size and format, so the checks below show that loading replaces both.
  Texture2D loaded(1, 1, TextureFormat::ARGB32);
  std::string why;
  ASSERT_TRUE(loaded.LoadImage(source.EncodeToPNG(), &why)) << why;
  EXPECT_EQ(loaded.width(), 5);
  EXPECT_EQ(loaded.height(), 3);
  EXPECT_EQ(loaded.format(), TextureFormat::RGBA32);
  EXPECT_EQ(loaded.raw(), source.raw());

  // An RGB24 texture keeps its format and opaque alpha.
  Texture2D rgb(1, 1, TextureFormat::RGB24);
  ASSERT_TRUE(rgb.LoadImage(source.EncodeToPNG()));
  EXPECT_EQ(rgb.raw()[0].a, 255);
  EXPECT_EQ(rgb.raw()[0].r, source.raw()[0].r);
}

// Covers each stage at which loading can stop: the signature, the size limits and the pixel data.
// The expected text shows that the image was refused for the intended reason and not by an earlier
// check.
TEST(Texture2DPng, LoadImageRefusesDamagedAndOversizedImagesAndKeepsThePixels) {
  Texture2D source(4, 4);
  const Bytes good = source.EncodeToPNG();
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  Bytes flipped = good;
  {
    // Inside the image data: its CRC no longer matches.
    const auto idat = std::search(flipped.begin(), flipped.end(), std::begin("IDAT"), std::begin("IDAT") + 4);
    ASSERT_NE(idat, flipped.end());
    // Four bytes of chunk name and two of zlib header come first, so this inverts the third byte
    // of the chunk's data.
    idat[6] ^= 0xFF;
  }
  // A header that claims a 9000 x 9000 image.
  Texture2D wide(1, 1);
  // A real 1 x 1 file is enough, because the size is checked from the header before pixel data is
  // read.
  Bytes huge = wide.EncodeToPNG();
  const auto put = [&](std::size_t at, std::uint32_t v) {
    // PNG numbers have the high byte first: 9000 is 0x2328 and is written as 00 00 23 28.
    for (int k = 0; k < 4; ++k) huge[at + static_cast<std::size_t>(k)] = std::uint8_t(v >> (24 - 8 * k));
  };
  // After the 8-byte signature, 4 bytes of length and 4 of chunk name, the width is at byte 16 and
  // the height at byte 20.
  put(16, 9000);
  put(20, 9000);
  {
    // The CRC covers the chunk name and its 13 data bytes, 17 in all from byte 12, and is stored
    // at 29. It must be computed after both sizes are patched, or the file would be refused as
    // damaged and not as too large.
    png_uint_32 crc = static_cast<png_uint_32>(crc32(0, huge.data() + 12, 17));
    put(29, crc);
  }
  const struct {
    const char* what;
    Bytes data;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a PNG"},
      {"text", AsBytes("hello, this is not a picture"), "not a PNG"},
      {"truncated", truncated, "damaged"},
      {"flipped byte", flipped, "damaged"},
      {"too large", huge, "larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Texture2D t(2, 2);
    t.SetPixel(1, 1, Color::red);
    const auto before = t.raw();
    std::string why;
    EXPECT_FALSE(t.LoadImage(c.data, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(t.width(), 2);
    EXPECT_EQ(t.raw(), before);
  }
}

// Each source pixel holds its own x and y, so the expected block reads directly as coordinates:
// (1, 2), (2, 2), then (1, 3), (2, 3).
TEST(Texture2DBlocks, Pixels32BlocksAndCopyBetweenTextures) {
  Texture2D source(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) source.SetPixel(x, y, Color32(std::uint8_t(x), std::uint8_t(y), 0, 255).ToColor());
  const auto block = source.GetPixels32(1, 2, 2, 2);
  EXPECT_EQ(block, (std::vector<Color32>{{1, 2, 0, 255}, {2, 2, 0, 255}, {1, 3, 0, 255}, {2, 3, 0, 255}}));
  Texture2D target(8, 8);
  target.CopyPixels32(source, 1, 2, 2, 2, 5, 6);
  EXPECT_EQ(target.GetPixels32(5, 6, 2, 2), block);
  EXPECT_EQ(target.raw()[0], Color32());
  target.SetPixels32(0, 0, 2, 2, block);
  EXPECT_EQ(target.GetPixels32(0, 0, 2, 2), block);
  // Blocks outside either texture change nothing.
  const auto before = target.raw();
  // Here the source block runs off, as 3 + 2 is more than 4; in the next call the target block
  // does, as 7 + 2 is more than 8.
  EXPECT_THROW(target.CopyPixels32(source, 3, 3, 2, 2, 0, 0), engine::TextureError);
  EXPECT_THROW(target.CopyPixels32(source, 0, 0, 2, 2, 7, 7), engine::TextureError);
  EXPECT_THROW(target.SetPixels32(0, 0, 2, 2, std::vector<Color32>(3)), engine::TextureError);
  EXPECT_EQ(target.raw(), before);
  // An RGB24 target keeps its alpha opaque.
  Texture2D rgb(2, 2, TextureFormat::RGB24);
  Texture2D clear(2, 2);
  // The copied pixels have alpha 0, so this passes just when the target's format rule is applied
  // to a block copied as raw bytes.
  rgb.CopyPixels32(clear, 0, 0, 2, 2, 0, 0);
  EXPECT_EQ(rgb.raw()[0].a, 255);
}

// The file on disk must match EncodeToPNG byte for byte. The second path lies in a folder that
// does not exist, so opening it fails, and the log has to name the texture.
TEST(Texture2DPng, WritePngWritesTheFileOrSaysWhyNot) {
  engine::LogCapture log;
  const auto dir = std::filesystem::temp_directory_path() / "naval_h5_texture_test";
  std::filesystem::create_directories(dir);
  const auto path = dir / "t.png";
  Texture2D t(2, 2);
  t.name("swatch");
  ASSERT_TRUE(t.WritePNG(path.string()));
  std::ifstream in(path, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file, t.EncodeToPNG());
  std::filesystem::remove_all(dir);

  EXPECT_FALSE(t.WritePNG((dir / "missing" / "t.png").string()));
  EXPECT_TRUE(log.Contains("cannot write texture 'swatch'"));
}

// One colour throughout, so any single pixel of a packed rectangle tells which texture lies there.
std::shared_ptr<Texture2D> Filled(int w, int h, Color c) {
  auto t = std::make_shared<Texture2D>(w, h);
  t->SetPixels(std::vector<Color>(static_cast<std::size_t>(w * h), c));
  return t;
}

// The 32 x 32 texture alone fills a 32 square, so with the 16 x 16 one the atlas has to grow to
// 64. The repeated entry and the null one still get a rectangle each, which keeps results in step
// with the input list.
TEST(Texture2DPack, FitsAtFullSizeAndCopiesThePixels) {
  auto a = Filled(32, 32, Color::red), b = Filled(16, 16, Color::green);
  Texture2D atlas(1, 1);
  const auto rects = atlas.PackTextures({a, b, a, nullptr}, 0, 1024);
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(atlas.width(), 64);  // the smallest square power of two that holds both
  EXPECT_EQ(rects[0], rects[2]);  // the same texture is packed once
  EXPECT_EQ(rects[3], engine::Rect());
  for (int i : {0, 1}) {
    const auto& t = i == 0 ? a : b;
    // Rectangles are fractions of the atlas, so multiplying by its side of 64 gives pixels again.
    EXPECT_FLOAT_EQ(rects[static_cast<std::size_t>(i)].width * 64.f, static_cast<float>(t->width()));
    const int x = static_cast<int>(rects[static_cast<std::size_t>(i)].x * 64.f);
    const int y = static_cast<int>(rects[static_cast<std::size_t>(i)].y * 64.f);
    EXPECT_EQ(atlas.GetPixel(x, y), t->GetPixel(0, 0));
  }
  EXPECT_FALSE(rects[0].Overlaps(rects[1]));
}

// Two 64 x 64 textures cannot share a 64 square. One halving makes them 32 x 32, which fits, so
// each rectangle is 32 / 64 = 0.5 wide.
TEST(Texture2DPack, ShrinksEverythingWhenTheLimitIsTooSmall) {
  auto a = Filled(64, 64, Color::red), b = Filled(64, 64, Color::blue);
  Texture2D atlas(4, 4);
  const auto rects = atlas.PackTextures({a, b}, 0, 64);
  EXPECT_EQ(atlas.width(), 64);
  EXPECT_FLOAT_EQ(rects[0].width, 0.5f);  // 32 of 64 pixels: stored at half size
  EXPECT_FLOAT_EQ(rects[1].width, 0.5f);
  EXPECT_EQ(atlas.GetPixel(static_cast<int>(rects[1].x * 64) + 5, static_cast<int>(rects[1].y * 64) + 5), Color::blue);
  EXPECT_EQ(a->width(), 64);  // the sources are untouched
}

// The first two textures hold 8192 pixels each and together would fill the 128 square, so the
// third forces shrinking.
TEST(Texture2DPack, ShrunkTexturesAreTheirBilinearResamplingPixelForPixel) {
  auto a = std::make_shared<Texture2D>(Noise(64, 128, 3)), b = std::make_shared<Texture2D>(Noise(128, 64, 4));
  auto c = std::make_shared<Texture2D>(Noise(37, 21, 5, TextureFormat::RGB24));
  Texture2D atlas(1, 1, TextureFormat::RGB24);
  const auto rects = atlas.PackTextures({a, b, c}, 0, 128);
  const float s = static_cast<float>(atlas.width());
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Texture2D& t = *std::vector<std::shared_ptr<Texture2D>>{a, b, c}[i];
    // The atlas side is a power of two, so whole pixels divided by it are exact as floats and the
    // cast back to int loses nothing.
    const int w = static_cast<int>(rects[i].width * s), h = static_cast<int>(rects[i].height * s);
    ASSERT_LT(w, t.width());  // shrunk
    auto expected = Sampled(t, w, h);
    for (auto& p : expected) p.a = 255;  // the atlas is RGB24
    EXPECT_EQ(atlas.GetPixels32(static_cast<int>(rects[i].x * s), static_cast<int>(rects[i].y * s), w, h), expected);
  }
}

// The second Release finds nothing created and is not counted. A size of zero makes Create fail
// with a logged error. The active target is static state that would outlive the test, so the last
// step checks that ResetAll clears it.
TEST(RenderTextureState, CreateReleaseAndTheActiveTarget) {
  engine::LogCapture log;
  auto rt = std::make_shared<engine::RenderTexture>(1024, 512, 16);
  rt->name("heibai");
  rt->isPowerOfTwo(true);
  rt->hideFlags(engine::HideFlags::DontSave);
  EXPECT_FALSE(rt->IsCreated());
  EXPECT_TRUE(rt->Create());
  rt->Release();
  rt->Release();
  EXPECT_FALSE(rt->IsCreated());
  EXPECT_EQ(rt->releaseCount(), 1);
  EXPECT_EQ(rt->depth(), 16);

  engine::RenderTexture bad(0, 512, 16);
  EXPECT_FALSE(bad.Create());
  EXPECT_TRUE(log.Contains("RenderTexture needs a positive size"));

  engine::RenderTexture::active(rt);
  EXPECT_EQ(engine::RenderTexture::active(), rt);
  engine::StaticReset::ResetAll();
  EXPECT_EQ(engine::RenderTexture::active(), nullptr);
}

}  // namespace
