// PNG read and write of Texture2D through libpng's simplified interface, which reports every
// failure in the image record instead of jumping out of the caller.
#include <png.h>

#include <cstring>

#include "engine/texture.h"

namespace engine {
namespace {

// Releases what libpng holds for one read or write, also on early returns.
struct PngImage {
  png_image image{};
  // The struct starts zeroed, but libpng refuses a record whose version field is not set, so this
  // has to be filled in before the first png_image call.
  PngImage() {
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  std::string message() const { return image.message[0] ? std::string(image.message) : std::string("unknown error"); }
};

// Reasons are optional: with a null pointer the text is dropped and the caller has just the false
// result.
void Say(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

}  // namespace

bool Texture2D::LoadImage(std::span<const std::uint8_t> data, std::string* why) {
  CheckReadable();
  // The length test comes first because png_sig_cmp reads eight bytes, which shorter data does not
  // have.
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) {
    Say(why, "not a PNG image (no PNG signature)");
    return false;
  }
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, data.data(), data.size())) {
    Say(why, "damaged PNG header: " + png.message());
    return false;
  }
  // Held as 64-bit values so that w * h cannot overflow. The sides are tested first. 8192 x 2048
  // is 16777216 pixels, exactly the limit, and passes; 8192 x 2049 is refused, before any pixel
  // memory is allocated.
  const std::int64_t w = png.image.width, h = png.image.height;
  if (w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels) {
    Say(why, "PNG image of " + std::to_string(w) + "x" + std::to_string(h) + " is larger than the " +
                 std::to_string(kMaxImageSide) + " pixel side or " + std::to_string(kMaxImagePixels) + " pixel limit");
    return false;
  }
  // libpng converts whatever the file holds, such as palette or grey, to four bytes a pixel, the
  // layout that the Color32 buffer needs.
  png.image.format = PNG_FORMAT_RGBA;
  std::vector<Color32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  static_assert(sizeof(Color32) == 4);
  // A negative stride stores the rows bottom first, as textures keep them.
  const auto stride = -static_cast<png_int_32>(w * 4);
  if (!png_image_finish_read(&png.image, nullptr, pixels.data(), stride, nullptr)) {
    Say(why, "damaged PNG image data: " + png.message());
    return false;
  }
  // Members change from here on, after the last failure return, so a refused image leaves the
  // texture as it was.
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  if (format_ != TextureFormat::RGB24) format_ = TextureFormat::RGBA32;
  // RGBA32 stores what libpng gives; RGB24 keeps alpha 1.
  if (format_ == TextureFormat::RGB24)
    for (auto& c : pixels) c.a = 255;
  pixels_ = std::move(pixels);
  version_.Bump();
  return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  CheckReadable();
  if (width_ == 0 || height_ == 0) return {};
  const bool rgb = format_ == TextureFormat::RGB24;
  PngImage png;
  png.image.width = static_cast<png_uint_32>(width_);
  png.image.height = static_cast<png_uint_32>(height_);
  png.image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rows;
  const void* buffer = pixels_.data();
  if (rgb) {
    png.image.format = PNG_FORMAT_RGB;
    rows.reserve(pixels_.size() * 3);
    for (const Color32& c : pixels_) rows.insert(rows.end(), {c.r, c.g, c.b});
    buffer = rows.data();
  }
  // The buffer starts with the bottom row and PNG with the top one, so the stride is negative: -9
  // for three RGB pixels, -12 for RGBA.
  const auto stride = -static_cast<png_int_32>(width_ * (rgb ? 3 : 4));
  png_alloc_size_t size = 0;
  // With a null output this call works out the size needed; the second call writes into a buffer
  // of that size.
  if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, buffer, stride, nullptr))
    throw TextureError("EncodeToPNG of '" + name_ + "': " + png.message());
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, buffer, stride, nullptr))
    throw TextureError("EncodeToPNG of '" + name_ + "': " + png.message());
  out.resize(size);
  return out;
}

}  // namespace engine
