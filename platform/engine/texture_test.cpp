#include "engine/texture.h"

#include <gtest/gtest.h>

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

// Written apart from the library's table-driven versions, so that a shared mistake cannot hide.
std::uint32_t BitwiseCrc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

std::uint32_t U32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b.at(at)) << 24 | std::uint32_t(b.at(at + 1)) << 16 | std::uint32_t(b.at(at + 2)) << 8 |
         std::uint32_t(b.at(at + 3));
}

struct Png {
  std::uint32_t width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  std::vector<std::string> chunk_order;
  Bytes pixels;  // rows from the top, filter bytes removed
};

// Reads back what EncodeToPNG writes: checks every chunk CRC, the zlib header, the stored deflate
// blocks (LEN / NLEN) and the Adler-32 of the inflated data.
Png Decode(const Bytes& png) {
  Png out;
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  Bytes zlib;
  std::size_t at = 8;
  while (at < png.size()) {
    const std::uint32_t len = U32(png, at);
    const std::string type(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
    EXPECT_EQ(U32(png, at + 8 + len), BitwiseCrc(png.data() + at + 4, len + 4)) << "CRC of " << type;
    const Bytes data(png.begin() + static_cast<long>(at) + 8, png.begin() + static_cast<long>(at + 8 + len));
    out.chunk_order.push_back(type);
    if (type == "IHDR") {
      out.width = U32(data, 0);
      out.height = U32(data, 4);
      out.bit_depth = data.at(8);
      out.color_type = data.at(9);
    } else if (type == "IDAT") {
      zlib.insert(zlib.end(), data.begin(), data.end());
    }
    at += 12 + len;
  }
  EXPECT_EQ(at, png.size());
  // zlib: CMF/FLG, stored blocks, Adler-32.
  EXPECT_EQ((zlib.at(0) * 256 + zlib.at(1)) % 31, 0);
  EXPECT_EQ(zlib.at(0) & 0x0F, 8);  // deflate
  Bytes raw;
  std::size_t p = 2;
  for (bool last = false; !last;) {
    const int header = zlib.at(p++);
    last = header & 1;
    EXPECT_EQ((header >> 1) & 3, 0) << "stored block";
    const unsigned len = zlib.at(p) | zlib.at(p + 1) << 8, nlen = zlib.at(p + 2) | zlib.at(p + 3) << 8;
    EXPECT_EQ(len ^ 0xFFFFu, nlen);
    p += 4;
    raw.insert(raw.end(), zlib.begin() + static_cast<long>(p), zlib.begin() + static_cast<long>(p + len));
    p += len;
  }
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(U32(zlib, p), (b << 16) | a);
  EXPECT_EQ(p + 4, zlib.size());
  // Rows: filter byte 0, then the pixels.
  const std::size_t channels = out.color_type == 2 ? 3 : 4;
  const std::size_t row = 1 + out.width * channels;
  EXPECT_EQ(raw.size(), row * out.height);
  for (std::size_t y = 0; y < out.height && (y + 1) * row <= raw.size(); ++y) {
    EXPECT_EQ(raw[y * row], 0);
    out.pixels.insert(out.pixels.end(), raw.begin() + static_cast<long>(y * row + 1),
                      raw.begin() + static_cast<long>((y + 1) * row));
  }
  return out;
}

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(TextureChecksums, KnownValues) {
  EXPECT_EQ(engine::Crc32(AsBytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(engine::Crc32(AsBytes("")), 0u);
  EXPECT_EQ(engine::Adler32(AsBytes("Wikipedia")), 0x11E60398u);
  // Incremental forms agree with one pass.
  EXPECT_EQ(engine::Crc32(AsBytes("6789"), engine::Crc32(AsBytes("12345"))), 0xCBF43926u);
  EXPECT_EQ(engine::Adler32(AsBytes("pedia"), engine::Adler32(AsBytes("Wiki"))), 0x11E60398u);
}

TEST(Texture2DPixels, StoreEightBitsPerChannelAsTheFormatAllows) {
  Texture2D rgba(4, 2);
  EXPECT_EQ(rgba.GetPixel(3, 1), Color::clear);
  rgba.SetPixel(1, 0, Color(0.5f, 1.2f, -1.f, 0.25f));
  EXPECT_EQ(rgba.raw()[1], Color32(128, 255, 0, 64));  // rounded, clamped
  EXPECT_EQ(rgba.GetPixel(1, 0), Color32(128, 255, 0, 64).ToColor());

  Texture2D rgb(2, 2, TextureFormat::RGB24);
  rgb.SetPixel(0, 0, Color(0.2f, 0.4f, 0.6f, 0.f));
  EXPECT_FLOAT_EQ(rgb.GetPixel(0, 0).a, 1.f);
  EXPECT_FLOAT_EQ(rgb.GetPixel(1, 1).a, 1.f);  // new RGB texels are opaque
  Texture2D alpha(2, 2, TextureFormat::Alpha8);
  alpha.SetPixel(0, 0, Color(0.f, 0.f, 0.f, 0.5f));
  EXPECT_EQ(alpha.raw()[0], Color32(255, 255, 255, 128));
}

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
  t.SetPixels(1, 2, 3, 2, block);
  EXPECT_EQ(t.GetPixel(1, 2), Color::red);
  EXPECT_EQ(t.GetPixel(3, 2), Color::blue);
  EXPECT_EQ(t.GetPixel(1, 3), Color::white);
  EXPECT_EQ(t.GetPixels(1, 2, 3, 2), block);

  const auto before = t.raw();
  EXPECT_THROW(t.SetPixels(2, 2, 3, 2, block), engine::TextureError);  // runs off the right edge
  EXPECT_THROW(t.SetPixels(0, 0, 2, 2, block), engine::TextureError);  // wrong pixel count
  EXPECT_THROW(t.SetPixels(std::vector<Color>(15)), engine::TextureError);
  EXPECT_THROW(t.GetPixels(-1, 0, 2, 2), engine::TextureError);
  EXPECT_EQ(t.raw(), before);

  t.Apply(true, true);
  EXPECT_EQ(t.applyCount(), 1);
  EXPECT_FALSE(t.isReadable());
  EXPECT_THROW(t.GetPixel(0, 0), engine::TextureError);
  EXPECT_THROW(Texture2D(-1, 4), engine::TextureError);
}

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
  EXPECT_NEAR(t.GetPixel(1, 0).r, 0.25f, 1.f / 255.f);
  t.Resize(8, 8);
  EXPECT_EQ(t.raw().size(), 64u);
  EXPECT_EQ(t.GetPixel(3, 1), Color::clear);
}

TEST(Texture2DPng, HeaderChunksAndPixelsDecodeBack) {
  Texture2D t(3, 2);
  t.SetPixel(0, 0, Color(1.f, 0.f, 0.f, 1.f));
  t.SetPixel(2, 1, Color32(10, 20, 30, 40).ToColor());
  const Png png = Decode(t.EncodeToPNG());
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.color_type, 6);
  EXPECT_EQ(png.chunk_order, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  ASSERT_EQ(png.pixels.size(), 24u);
  // PNG rows run from the top: texture row 1 comes first.
  EXPECT_EQ(Bytes(png.pixels.begin() + 8, png.pixels.begin() + 12), (Bytes{10, 20, 30, 40}));
  EXPECT_EQ(Bytes(png.pixels.begin() + 12, png.pixels.begin() + 16), (Bytes{255, 0, 0, 255}));
}

TEST(Texture2DPng, LargeImagesSpanSeveralStoredBlocksAndRgbHasThreeChannels) {
  Texture2D t(200, 100, TextureFormat::RGB24);  // 60 100 bytes of rows: two stored blocks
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
  const Png nothing = Decode(empty.EncodeToPNG());
  EXPECT_EQ(nothing.width, 0u);
  EXPECT_TRUE(nothing.pixels.empty());
}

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

std::shared_ptr<Texture2D> Filled(int w, int h, Color c) {
  auto t = std::make_shared<Texture2D>(w, h);
  t->SetPixels(std::vector<Color>(static_cast<std::size_t>(w * h), c));
  return t;
}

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
    EXPECT_FLOAT_EQ(rects[static_cast<std::size_t>(i)].width * 64.f, static_cast<float>(t->width()));
    const int x = static_cast<int>(rects[static_cast<std::size_t>(i)].x * 64.f);
    const int y = static_cast<int>(rects[static_cast<std::size_t>(i)].y * 64.f);
    EXPECT_EQ(atlas.GetPixel(x, y), t->GetPixel(0, 0));
  }
  EXPECT_FALSE(rects[0].Overlaps(rects[1]));
}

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
