/*
 * Carries an object graph through a text and back: the binary formatter makes the bytes,
 * BytesToText spells each byte as one UTF-8 character, and TextToBytes undoes that before the
 * formatter reads the bytes again. JsonParser's static calls go to one process-wide JsonLib, which
 * is kept behind a mutex and replaced by a new SysJsonLib when the registered resetter runs.
 */
#include "library/storage/json_parser.h"

#include <mutex>

#include "engine/reset.h"
#include "library/storage/binary_formatter.h"

namespace Zb::Datas::Json {
namespace {

struct Lib {
  std::mutex mutex;
  std::shared_ptr<JsonLib> lib = std::make_shared<SysJsonLib>();
};
Lib& L() {
  static Lib l;
  return l;
}
const engine::StaticResetter kReset("Zb.Datas.Json.JsonParser.jsonLib", [] {
  std::lock_guard lock(L().mutex);
  L().lib = std::make_shared<SysJsonLib>();
});

}  // namespace

std::shared_ptr<JsonLib> JsonParser::jsonLib() {
  std::lock_guard lock(L().mutex);
  // The caller gets a shared_ptr of its own, so a library replaced in the meantime lives until the
  // call on it ends.
  return L().lib;
}

void JsonParser::jsonLib(std::shared_ptr<JsonLib> lib) {
  std::lock_guard lock(L().mutex);
  L().lib = std::move(lib);
}

std::string SysJsonLib::BytesToText(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      // 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::vector<std::uint8_t> SysJsonLib::TextToBytes(const std::string& text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // The length of the sequence this lead byte opens (0: not a lead byte).
    const int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // The length test comes first, so that the loop below does not read past the end of the text.
    bool valid = length > 0 && i + length <= n;
    for (int k = 1; valid && k < length; ++k) valid = (s[i + k] & 0xC0) == 0x80;
    if (!valid) {
      out.push_back('?');
      // Only one byte is skipped, so whatever follows a bad lead byte is tried afresh as a
      // character of its own.
      ++i;
      continue;
    }
    const unsigned code = length == 2 ? ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu) : 0x100;  // longer: above U+00FF
    out.push_back(code >= 0x80 && code <= 0xFF ? static_cast<std::uint8_t>(code) : '?');
    i += length;
  }
  return out;
}

std::string SysJsonLib::ObjectToJson(const std::any& t, const sys::Type& type) {
  return BytesToText(sys::BinaryFormatter::Serialize(t, type));
}

std::any SysJsonLib::JsonToObject(const std::string& json, const sys::Type*) {
  return sys::BinaryFormatter::Deserialize(TextToBytes(json)).value;
}

std::any SysJsonLib::JsonToObjectOf(const std::string& json, const sys::Type& type) {
  sys::BinaryFormatter::Graph graph = sys::BinaryFormatter::Deserialize(TextToBytes(json));
  // A null graph has no class to compare, so it leaves before the type check.
  if (!graph.value.has_value()) return {};
  if (!graph.type || !graph.type->Is(type))
    throw sys::InvalidCastException("Unable to cast object of type '" + (graph.type ? graph.type->FullName() : "?") +
                                    "' to type '" + type.FullName() + "'.");
  return graph.value;
}

}  // namespace Zb::Datas::Json
