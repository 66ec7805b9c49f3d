/*
 * Loads a bundle, an 8-byte header followed by one CBOR map, into textures, meshes, materials and
 * object templates, and writes such bundles. LoadFromMemory checks the header, lets ByteStrings
 * index the large byte strings, parses through CappedSax and hands the document to
 * AssetBundleBuilder. Bad data makes the builder throw BundleError, which the loader turns into a
 * null result with a reason. Sections load as textures, meshes, materials, objects, because later
 * ones look up earlier ones by name. AssetBundleWriter gathers the same map piece by piece, and
 * Bytes serialises it.
 */
#include "engine/asset_bundle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"

namespace engine {
namespace {

// Records and Blob copy whole structs with memcpy, and the version field is copied the same way,
// so the host's byte order becomes the file's. CBOR's own lengths are big-endian and are decoded
// byte by byte.
static_assert(std::endian::native == std::endian::little, "bundle arrays are stored as the host keeps them");

using json = nlohmann::json;

// Thrown by the checking helpers and the builder with a message that names the asset or field.
// LoadFromMemory catches it, so it does not reach the loader's callers.
class BundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Definite byte strings of the document (pixels, mesh arrays) are not copied into it byte by
// byte: a walk over the item heads finds them first, the reader is shown an empty byte string in
// each one's place, and the handler marks that value with the index of the file range that holds
// the bytes. Tags are refused by the reader, so no other value carries a subtype.
struct ByteStrings {
  // head is where the item starts and payload where its bytes start. For 58 03 AA BB CC at offset
  // 10, head is 10, payload 12 and size 3.
  struct Range {
    std::size_t head, payload, size;  // offsets in the document
  };
  std::span<const std::uint8_t> doc;
  std::vector<Range> ranges;
  // ShownByte advances passed and CappedSax advances taken. A mark is set only for a range already
  // passed, so taken cannot overtake passed.
  std::size_t passed = 0;   // ranges the reader has gone over
  std::size_t taken = 0;    // of them, the ones the handler has marked
  std::size_t skipped = 0;  // document bytes the reader was not shown

  // Item heads are read in order; an item's contents follow its head, so the walk needs no
  // nesting. Chunks of an indefinite byte string stay with the reader, which joins them. The walk
  // stops at the first head it cannot read: the reader refuses the document there.
  explicit ByteStrings(std::span<const std::uint8_t> document) : doc(document) {
    std::size_t at = 0;
    int chunked = 0;
    while (at < doc.size()) {
      // The top three bits are the CBOR major type and the low five the length code: 0x58 gives
      // major 2, a byte string, and info 24, one length byte to follow.
      const int major = doc[at] >> 5, info = doc[at] & 31;
      // Code 31 opens an item of indefinite length or, with major 7, is the break that ends one.
      // chunked counts the open byte strings, so that their chunks are not recorded as ranges.
      if (info == 31) {
        if (major == 2) ++chunked;
        else if (major == 7 && chunked > 0) --chunked;
        else if (major != 3 && major != 4 && major != 5 && major != 7) break;
        ++at;
        continue;
      }
      // CBOR reserves the codes 28 to 30.
      if (info >= 28) break;
      // Codes below 24 are the value itself; 24, 25, 26 and 27 announce 1, 2, 4 or 8 more bytes,
      // most significant first. The length bytes 01 00 therefore give 256.
      const std::size_t width = info < 24 ? 0 : std::size_t{1} << (info - 24);
      // at is below doc.size() here, so the subtraction cannot wrap around.
      if (doc.size() - at - 1 < width) break;
      std::uint64_t value = info < 24 ? static_cast<std::uint64_t>(info) : 0;
      for (std::size_t k = 0; k < width; ++k) value = (value << 8) | doc[at + 1 + k];
      const std::size_t payload = at + 1 + width;
      // Strings are jumped over whole. Text has to be skipped as well, or its letters would be
      // taken for item heads.
      if (major == 2 || major == 3) {
        // A length from the file can be close to 2^64. Comparing it with the bytes left avoids a
        // sum of payload and value that overflows.
        if (value > doc.size() - payload) break;
        // An empty byte string has nothing to cut out and goes to the reader as it is. Ranges are
        // added in rising order of head, which ShownByte relies on.
        if (major == 2 && chunked == 0 && value > 0) ranges.push_back({at, payload, static_cast<std::size_t>(value)});
        at = payload + static_cast<std::size_t>(value);
      } else {
        at = payload;
      }
    }
  }

  std::span<const std::uint8_t> Bytes(const Range& r) const { return doc.subspan(r.payload, r.size); }
};

// The document as the reader takes it: an empty byte string (0x40) in place of each range.
class ShownByte {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = std::uint8_t;
  using difference_type = std::ptrdiff_t;
  using pointer = const std::uint8_t*;
  using reference = std::uint8_t;

  // Progress through the ranges lives in the shared ByteStrings, not in the iterator, so one
  // ByteStrings serves a single walk over the document.
  ShownByte(ByteStrings& strings, std::size_t at) : strings_(&strings), at_(at) {}
  std::uint8_t operator*() const { return Cut() ? std::uint8_t{0x40} : strings_->doc[at_]; }
  ShownByte& operator++() {
    // The reader sees one byte for the whole item, so skipped grows by the item's length less one:
    // 58 03 AA BB CC is 5 bytes and adds 4. at_ then stands on the next head.
    if (Cut()) {
      const auto& r = strings_->ranges[strings_->passed++];
      strings_->skipped += r.payload + r.size - r.head - 1;
      at_ = r.payload + r.size;
    } else {
      ++at_;
    }
    return *this;
  }
  ShownByte operator++(int) {
    ShownByte before = *this;
    ++*this;
    return before;
  }
  // Offsets alone decide. No range reaches past the end of the document, so a jump cannot
  // overshoot the end iterator.
  bool operator==(const ShownByte& o) const { return at_ == o.at_; }

 private:
  // passed is the index of the next range in document order, so one comparison is enough.
  bool Cut() const { return strings_->passed < strings_->ranges.size() && strings_->ranges[strings_->passed].head == at_; }
  ByteStrings* strings_;
  std::size_t at_;
};

// Builds the document through the library's own DOM builder, refusing it at the first value that
// passes a cap: deep nesting is stopped before the reader descends, long texts and byte strings
// as soon as they arrive, and the reader holds no more than the file's bytes.
class CappedSax {
 public:
  CappedSax(json& root, const AssetBundleLimits& limits, ByteStrings& strings)
      : dom_(root, false), limits_(limits), strings_(strings) {}

  // Each value is counted before it is handed on, so one that passes a cap does not enter the DOM.
  // Returning false makes the reader stop.
  bool null() { return Count() && dom_.null(); }
  bool boolean(bool v) { return Count() && dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return Count() && dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return Count() && dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return Count() && dom_.number_float(v, s); }
  bool string(json::string_t& v) { return Text(v) && Count() && dom_.string(v); }
  bool binary(json::binary_t& v) {
    std::size_t size = v.size();
    if (strings_.taken < strings_.passed) {
      // The empty stand-in of the range just passed.
      if (!v.empty()) return Fail("a byte string out of step with the document");
      size = strings_.ranges[strings_.taken].size;
      v.set_subtype(strings_.taken++);
    }
    if (size > limits_.max_bytes) return Fail("a byte string of " + std::to_string(size) + " bytes is over the limit of " + std::to_string(limits_.max_bytes));
    return Count() && dom_.binary(v);
  }
  bool start_object(std::size_t n) { return Open(n) && dom_.start_object(n); }
  // A key is checked for length but not counted; the value that follows counts as the member.
  bool key(json::string_t& v) { return Text(v) && dom_.key(v); }
  bool end_object() { return Close() && dom_.end_object(); }
  bool start_array(std::size_t n) { return Open(n) && dom_.start_array(n); }
  bool end_array() { return Close() && dom_.end_array(); }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& e) {
    // The library counts the bytes it was shown; the message gives the place in the document.
    std::string what = e.what();
    // The library's message starts with a byte number of its own, counted over the bytes shown.
    // Cutting after the next colon and space removes it.
    if (const auto p = what.find("parse error at byte "); p != std::string::npos)
      if (const auto colon = what.find(": ", p); colon != std::string::npos) what = what.substr(colon + 2);
    // With 4 bytes skipped, an error at shown byte 10 is reported as byte 14. Positions count from
    // the start of the document, after the header.
    if (error_.empty()) error_ = "damaged document at byte " + std::to_string(at + strings_.skipped) + ": " + what;
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool Fail(std::string why) {
    // The first reason stands; a later failure does not overwrite it.
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  // One value more in the document and in the container it sits in.
  bool Count() {
    if (++total_ > limits_.max_total_items) return Fail("more than " + std::to_string(limits_.max_total_items) + " values in the document");
    // counts_ is empty for the root value, which sits in no container.
    if (!counts_.empty() && ++counts_.back() > limits_.max_items)
      return Fail("an array or map of more than " + std::to_string(limits_.max_items) + " members");
    return true;
  }
  bool Text(const std::string& s) {
    if (s.size() > limits_.max_text) return Fail("a text of " + std::to_string(s.size()) + " bytes is over the limit of " + std::to_string(limits_.max_text));
    return true;
  }
  // A container first counts as one value of its parent and then gets a counter of its own. With
  // max_depth 2, two open containers are accepted and a third inside them is refused.
  bool Open(std::size_t declared) {
    if (!Count()) return false;
    if (static_cast<int>(counts_.size()) >= limits_.max_depth) return Fail("nesting deeper than " + std::to_string(limits_.max_depth));
    // Indefinite lengths come as the largest size and are counted as they arrive.
    if (declared != static_cast<std::size_t>(-1) && declared > limits_.max_items)
      return Fail("an array or map declares " + std::to_string(declared) + " members, over the limit of " + std::to_string(limits_.max_items));
    counts_.push_back(0);
    return true;
  }
  bool Close() {
    counts_.pop_back();
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  const AssetBundleLimits& limits_;
  ByteStrings& strings_;
  std::vector<std::size_t> counts_;
  std::size_t total_ = 0;
  std::string error_;
};

// ---- reading checked values out of the document

const json& Member(const json& o, const char* key, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end()) throw BundleError(where + ": missing \"" + key + "\"");
  return *it;
}

// Null only when the key is absent. An explicit null in the document is returned as a value and
// then fails the caller's type check.
const json* Optional(const json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

const json& Map(const json& v, const std::string& where) {
  if (!v.is_object()) throw BundleError(where + " must be a map");
  return v;
}

const json& List(const json& v, const std::string& where) {
  if (!v.is_array()) throw BundleError(where + " must be an array");
  return v;
}

// Names of assets, objects and clips: printable, no path separators.
std::string Name(const json& v, const std::string& where) {
  if (!v.is_string()) throw BundleError(where + " must be a text");
  const std::string& s = v.get_ref<const std::string&>();
  if (s.empty()) throw BundleError(where + " is empty");
  // As unsigned char, the UTF-8 bytes from 0x80 up pass. Separators are refused because bone paths
  // join object names with a slash.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') throw BundleError(where + " \"" + s + "\" holds a control character or a path separator");
  return s;
}

// Unlike Name, this allows an empty text and slashes. Bone paths need both: empty means the
// template's root, Arm/Hand a descendant.
std::string Text(const json& v, const std::string& where) {
  if (!v.is_string()) throw BundleError(where + " must be a text");
  for (unsigned char c : v.get_ref<const std::string&>())
    if (c < 0x20 || c == 0x7F) throw BundleError(where + " holds a control character");
  return v.get<std::string>();
}

bool Bool(const json* v, bool fallback, const std::string& where) {
  if (!v) return fallback;
  if (!v->is_boolean()) throw BundleError(where + " must be true or false");
  return v->get<bool>();
}

float Float(const json& v, const std::string& where) {
  if (!v.is_number()) throw BundleError(where + " must be a number");
  const double d = v.get<double>();
  // Tested as a double, because converting a value beyond the float range, such as 1e39, is
  // undefined.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) throw BundleError(where + " is not a finite single-precision number");
  return static_cast<float>(d);
}

int Int(const json& v, int lo, int hi, const std::string& where) {
  if (!v.is_number_integer()) throw BundleError(where + " must be a whole number");
  // An unsigned value of 2^63 or more turns negative in this conversion, so a range that starts at
  // 0 still refuses it.
  const auto i = v.get<std::int64_t>();
  if (i < lo || i > hi) throw BundleError(where + " = " + std::to_string(i) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return static_cast<int>(i);
}

std::vector<float> Floats(const json& v, std::size_t n, const std::string& where) {
  if (!v.is_array() || v.size() != n) throw BundleError(where + " must be an array of " + std::to_string(n) + " numbers");
  std::vector<float> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(Float(v[i], where));
  return out;
}

// The bytes of a byte string: its range of the file, or (joined from chunks) its own.
std::span<const std::uint8_t> Payload(const json& v, const ByteStrings& strings, const std::string& where) {
  if (!v.is_binary()) throw BundleError(where + " must be a byte string");
  const auto& b = v.get_binary();
  // Without a subtype CappedSax has not marked the value, and its bytes sit in the document tree.
  // Either way the result is only a view, so the document and the input buffer must outlive it.
  if (!b.has_subtype()) return b;
  if (b.subtype() >= strings.ranges.size()) throw BundleError(where + " is out of step with the document");
  return strings.Bytes(strings.ranges[static_cast<std::size_t>(b.subtype())]);
}

// A byte string of whole records of `width` bytes each, copied out as T.
template <class T>
std::vector<T> Records(const json* v, const ByteStrings& strings, const std::string& where) {
  if (!v) return {};
  const auto bytes = Payload(*v, strings, where);
  // 36 bytes make three Vector3 records of 12 bytes; 40 leave a rest of 4 and are refused.
  if (bytes.size() % sizeof(T) != 0)
    throw BundleError(where + " has " + std::to_string(bytes.size()) + " bytes, not whole records of " + std::to_string(sizeof(T)));
  std::vector<T> out(bytes.size() / sizeof(T));
  // Copied rather than cast, because a payload can start at any offset in the file and need not be
  // aligned for T.
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

// Reads the records as one run of floats, so T must consist of floats alone. BoneWeight also has
// integer indices, which is why Meshes checks its weights separately.
template <class T>
void Finite(const std::vector<T>& values, const std::string& where) {
  const auto* f = reinterpret_cast<const float*>(values.data());
  const std::size_t n = values.size() * sizeof(T) / sizeof(float);
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(f[i])) throw BundleError(where + " holds a value that is not a finite number");
}

// Each section passes its own set, so a texture and a mesh may share a name but two textures may
// not.
void Unique(std::set<std::string>& seen, const std::string& name, const std::string& where) {
  if (!seen.insert(name).second) throw BundleError(where + ": a second asset named \"" + name + "\"");
}

// Returns null when the name is absent, which the callers that check references turn into a
// BundleError. Names are unique within a section, so the first match is the only one.
template <class T>
std::shared_ptr<T> Find(const std::vector<std::pair<std::string, std::shared_ptr<T>>>& list, const std::string& name) {
  for (auto& [n, v] : list)
    if (n == name) return v;
  return nullptr;
}

// One checked object of a template tree, ready to build.
struct Node {
  std::string name;
  bool active = true, is_static = false;
  int layer = 0;
  Vector3 position{0.f}, scale{1.f};
  // The order is w, x, y, z, so this is the identity rotation.
  Quaternion rotation{1.f, 0.f, 0.f, 0.f};
  // Points into the parsed document, which must stay in place until Attach is done. Null when the
  // object lists no components.
  const json* components = nullptr;
  std::vector<Node> children;
};

}  // namespace

struct AssetBundleBuilder {
  // Assets go straight into the bundle as they are finished. If a later one throws, LoadFromMemory
  // drops the whole bundle, so a caller gets all of it or nothing.
  AssetBundle& bundle;
  const AssetBundleLimits& limits;
  const ByteStrings& strings;

  void Textures(const json* list) {
    if (!list) return;
    std::set<std::string> seen;
    std::size_t i = 0;
    for (const json& t : List(*list, "textures")) {
      // The index identifies the entry in messages until its name has been read and checked.
      const std::string where = "texture " + std::to_string(i++);
      Map(t, where);
      const std::string name = Name(Member(t, "name", where), where + " name");
      Unique(seen, name, "textures");
      const auto png = Payload(Member(t, "png", where), strings, "texture \"" + name + "\": \"png\"");
      // A texture without a mipmap entry is treated as having one set to true.
      auto texture = std::make_shared<Texture2D>(0, 0, TextureFormat::RGBA32, Bool(Optional(t, "mipmap"), true, where));
      std::string why;
      if (!texture->LoadImage(png, &why)) throw BundleError("texture \"" + name + "\": " + why);
      texture->name(name);
      bundle.textures_.emplace_back(name, std::move(texture));
    }
  }

  void Meshes(const json* list) {
    if (!list) return;
    std::set<std::string> seen;
    std::size_t i = 0;
    for (const json& m : List(*list, "meshes")) {
      std::string where = "mesh " + std::to_string(i++);
      Map(m, where);
      const std::string name = Name(Member(m, "name", where), where + " name");
      Unique(seen, name, "meshes");
      where = "mesh \"" + name + "\"";
      // An absent array and an empty one both give an empty vector, so optional attributes need no
      // special case below.
      auto vertices = Records<Vector3>(Optional(m, "vertices"), strings, where + " vertices");
      auto normals = Records<Vector3>(Optional(m, "normals"), strings, where + " normals");
      auto tangents = Records<Vector4>(Optional(m, "tangents"), strings, where + " tangents");
      auto uv = Records<Vector2>(Optional(m, "uv"), strings, where + " uv");
      auto uv2 = Records<Vector2>(Optional(m, "uv2"), strings, where + " uv2");
      auto colors = Records<Color>(Optional(m, "colors"), strings, where + " colors");
      auto weights = Records<BoneWeight>(Optional(m, "boneWeights"), strings, where + " boneWeights");
      auto bindposes = Records<Matrix4x4>(Optional(m, "bindposes"), strings, where + " bindposes");
      // The file holds these structs byte for byte, so a change to their size would change the
      // file format.
      static_assert(sizeof(BoneWeight) == 32 && sizeof(Matrix4x4) == 64 && sizeof(Vector3) == 12);
      const std::size_t n = vertices.size();
      // Indices are signed 32-bit integers, so vertices beyond that range could not be addressed.
      if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw BundleError(where + " has too many vertices");
      // An attribute is either left out or given for each vertex: with 100 vertices, 0 or 100
      // normals pass and 99 are refused.
      const auto same = [&](std::size_t count, const char* what) {
        if (count != 0 && count != n)
          throw BundleError(where + " has " + std::to_string(count) + " " + what + " for " + std::to_string(n) + " vertices");
      };
      same(normals.size(), "normals");
      same(tangents.size(), "tangents");
      same(uv.size(), "uv");
      same(uv2.size(), "uv2");
      same(colors.size(), "colors");
      same(weights.size(), "bone weights");
      Finite(vertices, where + " vertices");
      Finite(normals, where + " normals");
      Finite(tangents, where + " tangents");
      Finite(uv, where + " uv");
      Finite(uv2, where + " uv2");
      Finite(colors, where + " colors");
      Finite(bindposes, where + " bindposes");
      // Two bindposes allow the bones 0 and 1. Without bindposes there is no upper bound to test
      // against, and only negative indices are refused.
      for (const BoneWeight& w : weights) {
        for (int b : {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3})
          if (b < 0 || (!bindposes.empty() && static_cast<std::size_t>(b) >= bindposes.size()))
            throw BundleError(where + " has a bone weight naming bone " + std::to_string(b) + " of " + std::to_string(bindposes.size()));
        for (float f : {w.weight0, w.weight1, w.weight2, w.weight3})
          if (!std::isfinite(f)) throw BundleError(where + " has a bone weight that is not a finite number");
      }
      std::vector<std::vector<int>> subs;
      // Each entry is a byte string of its own with three indices per triangle. With 4 vertices
      // the highest index allowed is 3; a mesh without vertices can only have empty sub-meshes.
      if (const json* s = Optional(m, "subMeshes")) {
        std::size_t k = 0;
        for (const json& t : List(*s, where + " subMeshes")) {
          auto indices = Records<std::int32_t>(&t, strings, where + " sub-mesh " + std::to_string(k));
          if (indices.size() % 3 != 0) throw BundleError(where + " sub-mesh " + std::to_string(k) + " is not whole triangles");
          for (int x : indices)
            if (x < 0 || static_cast<std::size_t>(x) >= n)
              throw BundleError(where + " sub-mesh " + std::to_string(k) + " uses vertex " + std::to_string(x) + " of " + std::to_string(n));
          subs.push_back(std::move(indices));
          ++k;
        }
      }
      // Made only after all the checks above. n was taken beforehand because the arrays are moved
      // out from here on.
      auto mesh = std::make_shared<Mesh>(name);
      mesh->vertices(std::move(vertices));
      mesh->normals(std::move(normals));
      mesh->tangents(std::move(tangents));
      mesh->uv(std::move(uv));
      mesh->uv2(std::move(uv2));
      mesh->colors(std::move(colors));
      mesh->boneWeights(std::move(weights));
      mesh->bindposes(std::move(bindposes));
      // The count is set before the index lists, which address their sub-mesh by position.
      mesh->subMeshCount(static_cast<int>(subs.size()));
      for (std::size_t k = 0; k < subs.size(); ++k) mesh->SetTriangles(std::move(subs[k]), static_cast<int>(k));
      // The bundle stores no bounds, so they are worked out once the mesh data is in place.
      mesh->RecalculateBounds();
      bundle.meshes_.emplace_back(name, std::move(mesh));
    }
  }

  void Materials(const json* list) {
    if (!list) return;
    std::set<std::string> seen;
    std::size_t i = 0;
    for (const json& m : List(*list, "materials")) {
      std::string where = "material " + std::to_string(i++);
      Map(m, where);
      const std::string name = Name(Member(m, "name", where), where + " name");
      Unique(seen, name, "materials");
      where = "material \"" + name + "\"";
      auto material = std::make_shared<Material>();
      material->name(name);
      if (const json* s = Optional(m, "shader")) material->shader(Shader::Find(Name(*s, where + " shader")));
      // Walks one optional map of properties. The key is wrapped in a json value so that Name can
      // apply the same rules to it as to asset names.
      const auto props = [&](const char* key, auto&& set) {
        if (const json* p = Optional(m, key))
          for (auto& [prop, value] : Map(*p, where + " " + key).items()) set(Name(json(prop), where + " property"), value);
      };
      props("vectors", [&](const std::string& p, const json& v) {
        auto f = Floats(v, 4, where + " " + p);
        material->SetVector(p, Vector4(f[0], f[1], f[2], f[3]));
      });
      props("floats", [&](const std::string& p, const json& v) { material->SetFloat(p, Float(v, where + " " + p)); });
      props("offsets", [&](const std::string& p, const json& v) {
        auto f = Floats(v, 2, where + " " + p);
        material->SetTextureOffset(p, Vector2(f[0], f[1]));
      });
      props("scales", [&](const std::string& p, const json& v) {
        auto f = Floats(v, 2, where + " " + p);
        material->SetTextureScale(p, Vector2(f[0], f[1]));
      });
      props("textures", [&](const std::string& p, const json& v) {
        const std::string t = Name(v, where + " " + p);
        // Textures must already be loaded here. Materials that name the same texture share one
        // object.
        auto texture = Find(bundle.textures_, t);
        if (!texture) throw BundleError(where + " uses texture \"" + t + "\", which the bundle does not hold");
        material->SetTexture(p, texture);
      });
      bundle.materials_.emplace_back(name, std::move(material));
    }
  }

  // Checks one object and its children; `depth` bounds the tree as the reader bounds the document.
  Node Object(const json& o, const std::string& where, std::vector<std::string>& paths, const std::string& path) {
    Map(o, where);
    Node n;
    n.name = Name(Member(o, "name", where), where + " name");
    const std::string at = where + " \"" + n.name + "\"";
    n.active = Bool(Optional(o, "active"), true, at + " active");
    n.is_static = Bool(Optional(o, "static"), false, at + " static");
    if (const json* l = Optional(o, "layer")) n.layer = Int(*l, 0, 31, at + " layer");
    if (const json* p = Optional(o, "position")) {
      auto f = Floats(*p, 3, at + " position");
      n.position = Vector3(f[0], f[1], f[2]);
    }
    if (const json* p = Optional(o, "rotation")) {
      auto f = Floats(*p, 4, at + " rotation");
      const float len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] + f[3] * f[3]);
      // Finite components can still overflow to infinity when squared, hence the second test. The
      // first one stops an all-zero rotation before the division below.
      if (!(len > 1e-6f) || !std::isfinite(len)) throw BundleError(at + " rotation is not a rotation");
      // The file has x, y, z, w while the constructor takes w first. Dividing by the length
      // accepts unnormalised input: 0, 0, 0, 2 becomes 0, 0, 0, 1.
      n.rotation = Quaternion(f[3] / len, f[0] / len, f[1] / len, f[2] / len);
    }
    if (const json* p = Optional(o, "scale")) {
      auto f = Floats(*p, 3, at + " scale");
      n.scale = Vector3(f[0], f[1], f[2]);
    }
    // The root is entered as an empty path, its child Arm as Arm, and Hand below that as Arm/Hand.
    // PathBelow writes bones in the same form.
    paths.push_back(path);
    // Only remembered at this point: a bone may name an object that comes later in the tree, so
    // components are checked once all paths are known.
    if (const json* c = Optional(o, "components")) n.components = &List(*c, at + " components");
    if (const json* c = Optional(o, "children")) {
      std::size_t k = 0;
      for (const json& child : List(*c, at + " children")) {
        // The path needs the child's name before the recursive call has checked it. A missing or
        // non-text name gives an empty text here and is refused inside that call.
        std::string name = child.is_object() && child.contains("name") && child["name"].is_string() ? child["name"].get<std::string>() : "";
        n.children.push_back(Object(child, at + " child " + std::to_string(k++), paths, path.empty() ? name : path + "/" + name));
      }
    }
    return n;
  }

  // CheckComponents calls this for its checks and ignores the returned list; Attach reads the
  // names from the document again.
  std::vector<std::string> MaterialNames(const json& c, const std::string& where) {
    std::vector<std::string> out;
    if (const json* m = Optional(c, "materials"))
      for (const json& name : List(*m, where + " materials")) {
        out.push_back(Name(name, where + " material"));
        if (!Find(bundle.materials_, out.back())) throw BundleError(where + " uses material \"" + out.back() + "\", which the bundle does not hold");
      }
    return out;
  }

  std::string MeshName(const json& c, const std::string& where) {
    const std::string m = Name(Member(c, "mesh", where), where + " mesh");
    if (!Find(bundle.meshes_, m)) throw BundleError(where + " uses mesh \"" + m + "\", which the bundle does not hold");
    return m;
  }

  // Every component of the tree is checked before the first object is made.
  void CheckComponents(const Node& n, const std::vector<std::string>& paths) {
    if (n.components) {
      for (const json& c : *n.components) {
        const std::string where = "object \"" + n.name + "\" component";
        Map(c, where);
        const std::string type = Name(Member(c, "type", where), where + " type");
        const std::string at = "object \"" + n.name + "\" " + type;
        if (type == "MeshFilter") {
          MeshName(c, at);
        } else if (type == "MeshRenderer") {
          MaterialNames(c, at);
        } else if (type == "SkinnedMeshRenderer") {
          MeshName(c, at);
          MaterialNames(c, at);
          if (const json* b = Optional(c, "bones"))
            for (const json& p : List(*b, at + " bones")) {
              const std::string path = Text(p, at + " bone");
              // paths covers the whole template, so a bone may be the root, an ancestor or an
              // object in another branch.
              if (std::find(paths.begin(), paths.end(), path) == paths.end())
                throw BundleError(at + " names bone \"" + path + "\", which is not in the template");
            }
        } else if (type == "Animation") {
          std::set<std::string> clips;
          if (const json* l = Optional(c, "clips"))
            for (const json& k : List(*l, at + " clips")) {
              Map(k, at + " clip");
              // The set ignores a repeated clip name, so repeats are accepted; in Attach the later
              // clip then replaces the earlier one.
              clips.insert(Name(Member(k, "name", at + " clip"), at + " clip name"));
              if (const json* len = Optional(k, "length"))
                if (Float(*len, at + " clip length") < 0.f) throw BundleError(at + " clip length is negative");
              Bool(Optional(k, "loop"), false, at + " clip loop");
            }
          if (const json* d = Optional(c, "clip"))
            if (!clips.count(Name(*d, at + " clip"))) throw BundleError(at + " default clip is not among its clips");
          Bool(Optional(c, "playAutomatically"), true, at + " playAutomatically");
        } else {
          // Attach creates these components by name, so the type must be registered with a
          // factory. Transform is refused because each object already has its own when it is
          // created.
          const TypeInfo* info = TypeRegistry::Find(type);
          if (!info || !info->factory || type == "Transform" || info->type == typeid(Transform))
            throw BundleError(at + ": unknown component type \"" + type + "\"");
        }
      }
    }
    // The children get the root's paths, since bone paths start at the root and not at the object
    // that carries the renderer.
    for (const Node& child : n.children) CheckComponents(child, paths);
  }

  // Builds the object and all below it without components, so that the complete tree exists when
  // Attach looks up bones. Children are created in node order, and Attach pairs them up again by
  // that order.
  Ref<GameObject> Make(const Node& n, Transform* parent) {
    auto go = GameObject::Create(n.name, parent);
    go->transform().localPosition(n.position);
    go->transform().localRotation(n.rotation);
    go->transform().localScale(n.scale);
    go->layer(n.layer);
    go->isStatic(n.is_static);
    for (const Node& child : n.children) Make(child, &go->transform());
    return go;
  }

  // Reads the document without testing types again, so it may run only on a tree that
  // CheckComponents has accepted. root stays the same through the recursion because bone paths are
  // resolved from there.
  void Attach(const Node& n, GameObject& go, GameObject& root) {
    if (n.components)
      for (const json& c : *n.components) {
        const std::string type = c["type"].get<std::string>();
        const auto materials = [&] {
          std::vector<std::shared_ptr<Material>> out;
          if (c.contains("materials"))
            for (const json& name : c["materials"]) out.push_back(Find(bundle.materials_, name.get<std::string>()));
          return out;
        };
        if (type == "MeshFilter") {
          go.AddComponent<MeshFilter>()->sharedMesh(Find(bundle.meshes_, c["mesh"].get<std::string>()));
        } else if (type == "MeshRenderer") {
          go.AddComponent<MeshRenderer>()->sharedMaterials(materials());
        } else if (type == "SkinnedMeshRenderer") {
          auto r = go.AddComponent<SkinnedMeshRenderer>();
          r->sharedMesh(Find(bundle.meshes_, c["mesh"].get<std::string>()));
          r->sharedMaterials(materials());
          std::vector<Ref<Transform>> bones;
          if (c.contains("bones"))
            for (const json& p : c["bones"]) {
              const std::string path = p.get<std::string>();
              // The empty path stands for the root itself and is answered without a search.
              Transform* t = path.empty() ? &root.transform() : root.transform().Find(path);
              bones.emplace_back(t);
            }
          r->bones(std::move(bones));
        } else if (type == "Animation") {
          auto a = go.AddComponent<Animation>();
          if (c.contains("clips"))
            for (const json& k : c["clips"]) {
              auto clip = std::make_shared<AnimationClip>();
              clip->name = k["name"].get<std::string>();
              // Without a length the clip keeps AnimationClip's default of one second, and without
              // loop it keeps WrapMode::Once.
              if (k.contains("length")) clip->length = k["length"].get<float>();
              if (k.value("loop", false)) clip->wrapMode = WrapMode::Loop;
              a->AddClip(clip);
            }
          // Set after the list is filled, because GetClip searches the clips just added.
          if (c.contains("clip")) a->clip(a->GetClip(c["clip"].get<std::string>()));
          a->playAutomatically(c.value("playAutomatically", true));
        } else {
          // The type name is all that is read for such a component; any other entries beside it
          // are ignored.
          go.AddComponent(type);
        }
      }
    std::size_t k = 0;
    // The first node belongs to the first child transform, and so on. Adding, removing or
    // reordering children between Make and this call would attach components to the wrong objects.
    for (const Node& child : n.children) Attach(child, go.transform().children()[k++]->gameObject(), root);
    // Inactive objects are switched off last, so their components are in place.
    if (!n.active) go.SetActive(false);
  }

  void Objects(const json* list) {
    if (!list) return;
    // Objects are handled in two passes: all trees are checked first and built afterwards, so bad
    // data in the last object is found before the first template is made.
    std::vector<std::pair<Node, std::vector<std::string>>> trees;
    std::set<std::string> seen;
    std::size_t i = 0;
    for (const json& o : List(*list, "objects")) {
      std::vector<std::string> paths;
      Node n = Object(o, "object " + std::to_string(i++), paths, "");
      // Only root names have to be unique, because templates are looked up by them. Names further
      // down may repeat.
      Unique(seen, n.name, "objects");
      CheckComponents(n, paths);
      trees.emplace_back(std::move(n), std::move(paths));
    }
    for (auto& [n, paths] : trees) {
      const Node& node = n;
      // Make has to finish before Attach starts, as bones are looked up in the finished tree. The
      // Node and the document it points into are still alive while this runs.
      auto root = Engine::Current().BuildTemplate(
          [&] {
            auto go = Make(node, nullptr);
            Attach(node, *go, *go);
            return go;
          },
          node.name);
      if (!root) throw BundleError("template \"" + node.name + "\" could not be built");
      bundle.templates_.emplace_back(node.name, root);
    }
  }
};

// Every refusal goes through refuse, which returns null and fills why if the caller passed one. On
// success why is left untouched.
std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::span<const std::uint8_t> data, std::string* why,
                                                         const AssetBundleLimits& limits) {
  const auto refuse = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return std::shared_ptr<AssetBundle>();
  };
  if (data.size() > limits.max_file_bytes)
    return refuse("bundle of " + std::to_string(data.size()) + " bytes is over the limit of " + std::to_string(limits.max_file_bytes));
  // The length is tested first, so that reading the 4-byte magic and the 4-byte version stays
  // inside the data.
  if (data.size() < 8 || std::memcmp(data.data(), kMagic, 4) != 0) return refuse("not an asset bundle (no NVAB magic)");
  std::uint32_t version = 0;
  std::memcpy(&version, data.data() + 4, 4);
  if (version != kVersion)
    return refuse("asset bundle version " + std::to_string(version) + " is not the supported version " + std::to_string(kVersion));

  json doc;
  // Offsets in the ranges count from the byte after the header. The builder resolves marked byte
  // strings through this object, so it has to live until the last section is loaded.
  ByteStrings strings(data.subspan(8));
  CappedSax sax(doc, limits, strings);
  // The final true asks for strict parsing, which refuses bytes left over after the map. Building
  // the DOM and counting against the limits happen in this one pass.
  const bool ok = json::sax_parse(ShownByte(strings, 0), ShownByte(strings, strings.doc.size()), &sax,
                                  json::input_format_t::cbor, true);
  if (!ok || !sax.error().empty()) return refuse(sax.error().empty() ? "damaged document" : sax.error());
  if (!doc.is_object()) return refuse("the document must be a map");

  std::shared_ptr<AssetBundle> bundle(new AssetBundle());
  AssetBundleBuilder b{*bundle, limits, strings};
  try {
    // Section names are checked before anything is built, so a misspelt one refuses the bundle
    // instead of being ignored.
    for (auto& [key, value] : doc.items())
      if (key != "textures" && key != "meshes" && key != "materials" && key != "objects")
        throw BundleError("unknown section \"" + key + "\"");
    b.Textures(Optional(doc, "textures"));
    b.Meshes(Optional(doc, "meshes"));
    b.Materials(Optional(doc, "materials"));
    b.Objects(Optional(doc, "objects"));
  } catch (const std::exception& e) {
    // std::exception also covers errors raised by the JSON library and failed allocations. The
    // partly filled bundle is released on return.
    return refuse(e.what());
  }
  return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* why,
                                                       const AssetBundleLimits& limits) {
  const auto refuse = [&](std::string reason) {
    if (why) *why = path + ": " + reason;
    return std::shared_ptr<AssetBundle>();
  };
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return refuse("cannot be read (" + ec.message() + ")");
  // Tested before the buffer is allocated, so an oversized file is turned away without reading it
  // into memory.
  if (size > limits.max_file_bytes)
    return refuse("bundle of " + std::to_string(size) + " bytes is over the limit of " + std::to_string(limits.max_file_bytes));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A file that has shrunk since its size was taken makes the read fail, so a half-filled buffer
  // is not parsed.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return refuse("cannot be read");
  std::string reason;
  // bytes is gone when this function returns while the bundle lives on, so nothing in the bundle
  // may keep pointing into the buffer.
  auto bundle = LoadFromMemory(bytes, &reason, limits);
  if (!bundle) return refuse(reason);
  bundle->name(std::filesystem::path(path).filename().string());
  return bundle;
}

AssetBundle::~AssetBundle() = default;

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  // An unloaded bundle reports no names.
  if (unloaded_) return out;
  for (auto& [n, v] : textures_) out.push_back(n);
  for (auto& [n, v] : meshes_) out.push_back(n);
  for (auto& [n, v] : materials_) out.push_back(n);
  for (auto& [n, v] : templates_) out.push_back(n);
  return out;
}

// Runs the full lookup, so the answer is false after Unload.
bool AssetBundle::Contains(std::string_view asset_name) const { return LoadAsset(asset_name).has_value(); }

std::optional<BundleAsset> AssetBundle::LoadAsset(std::string_view asset_name) const {
  if (unloaded_) return std::nullopt;
  const std::string n(asset_name);
  // Names are unique only within a section, so the order of these searches decides: a template
  // hides a texture, mesh or material of the same name. A template whose reference has become
  // empty is passed over.
  for (auto& [k, v] : templates_)
    if (k == n && v) return BundleAsset{k, "GameObject", v};
  if (auto t = Find(textures_, n)) return BundleAsset{n, "Texture2D", t};
  if (auto m = Find(meshes_, n)) return BundleAsset{n, "Mesh", m};
  if (auto m = Find(materials_, n)) return BundleAsset{n, "Material", m};
  return std::nullopt;
}

std::vector<BundleAsset> AssetBundle::LoadAllAssets() const {
  std::vector<BundleAsset> out;
  for (const std::string& n : GetAllAssetNames())
    if (auto a = LoadAsset(n)) out.push_back(std::move(*a));
  return out;
}

// Copies made here are remembered in made_ so that Unload can destroy them. Copies made by calling
// engine::Instantiate directly are not tracked.
Ref<GameObject> AssetBundle::Instantiate(std::string_view asset_name, Transform* parent) {
  auto templ = LoadAsset<GameObject>(asset_name);
  if (!templ) return {};
  auto copy = engine::Instantiate(*templ, parent);
  if (copy) made_.push_back(copy);
  // Drops the entries of copies that no longer exist, so the list does not grow with each copy
  // ever made.
  std::erase_if(made_, [](const Ref<GameObject>& g) { return !g; });
  return copy;
}

void AssetBundle::Unload(bool unload_all_loaded_objects) {
  unloaded_ = true;
  // Clearing gives up only the bundle's own references. A texture still held by a material, for
  // example, lives until its last holder lets go.
  textures_.clear();
  meshes_.clear();
  materials_.clear();
  if (unload_all_loaded_objects) {
    // The loop has to run before made_ is cleared below, and it skips copies that are already
    // gone.
    for (auto& g : made_)
      if (g) engine::Destroy(g);
  }
  made_.clear();
  templates_.clear();
}

// ---------------------------------------------------------------------------------------------
// Writer

struct AssetBundleWriter::Doc {
  // Maps section names to arrays. Sections appear when something is first added, and the loader
  // treats an absent one as empty.
  json root = json::object();
};

namespace {

// The counterpart of Records: stores the elements as raw bytes in host order, so two Vector2
// become 16 bytes. T must be a plain struct without pointers or padding that matters.
template <class T>
json Blob(const std::vector<T>& v) {
  std::vector<std::uint8_t> bytes(v.size() * sizeof(T));
  if (!bytes.empty()) std::memcpy(bytes.data(), v.data(), bytes.size());
  return json::binary(std::move(bytes));
}

// Climbs from t to root and puts each name in front: for Hand below Arm below the root, path is
// first Hand and then Arm/Hand. For the root itself it stays empty.
std::string PathBelow(const Transform& root, const Transform* t) {
  std::string path;
  for (; t && t != &root; t = t->parent()) path = path.empty() ? t->gameObject().name() : t->gameObject().name() + "/" + path;
  // t is null here when it was null to begin with or does not sit below root. The control
  // character in the marker makes the loader's Text refuse the bundle.
  return t ? path : std::string("\x01outside");
}

// Writes one object and, by recursion, all below it. root is passed down unchanged because bones
// are stored as paths from the template's root.
json ObjectJson(const GameObject& go, const Transform& root) {
  json o;
  o["name"] = go.name();
  o["active"] = go.activeSelf();
  o["static"] = go.isStatic();
  o["layer"] = go.layer();
  const Transform& t = go.transform();
  o["position"] = {t.localPosition().x, t.localPosition().y, t.localPosition().z};
  // x, y, z, w, the order in which the builder's Object reads it back.
  o["rotation"] = {t.localRotation().x, t.localRotation().y, t.localRotation().z, t.localRotation().w};
  o["scale"] = {t.localScale().x, t.localScale().y, t.localScale().z};
  json components = json::array();
  const auto names = [](const std::vector<std::shared_ptr<Material>>& ms) {
    json out = json::array();
    // Null entries are left out, so the stored list can be shorter than the renderer's.
    for (auto& m : ms)
      if (m) out.push_back(m->name());
    return out;
  };
  for (const auto& c : go.components()) {
    // The transform is already covered by position, rotation and scale, and the loader refuses it
    // as a component type.
    if (dynamic_cast<const Transform*>(c.get())) continue;
    json j;
    if (auto* f = dynamic_cast<const MeshFilter*>(c.get())) {
      j["type"] = "MeshFilter";
      j["mesh"] = f->sharedMesh() ? f->sharedMesh()->name() : std::string();
    } else if (auto* s = dynamic_cast<const SkinnedMeshRenderer*>(c.get())) {
      j["type"] = "SkinnedMeshRenderer";
      j["mesh"] = s->sharedMesh() ? s->sharedMesh()->name() : std::string();
      j["materials"] = names(s->sharedMaterials());
      j["bones"] = json::array();
      for (const auto& b : s->bones()) j["bones"].push_back(PathBelow(root, b.get()));
    } else if (auto* r = dynamic_cast<const MeshRenderer*>(c.get())) {
      j["type"] = "MeshRenderer";
      j["materials"] = names(r->sharedMaterials());
    } else if (auto* a = dynamic_cast<const Animation*>(c.get())) {
      j["type"] = "Animation";
      j["clips"] = json::array();
      // Only looping is stored: clips with another wrap mode are written as false and load as
      // WrapMode::Once.
      for (const auto& k : a->clips()) j["clips"].push_back({{"name", k->name}, {"length", k->length}, {"loop", k->wrapMode == WrapMode::Loop}});
      if (a->clip()) j["clip"] = a->clip()->name;
      j["playAutomatically"] = a->playAutomatically();
    } else {
      // For other components the type name is all that is kept, and the loader must find it in its
      // TypeRegistry.
      j["type"] = c->type().full_name;
    }
    components.push_back(std::move(j));
  }
  o["components"] = std::move(components);
  json children = json::array();
  // Children keep their order, so the rebuilt hierarchy lists them the same way.
  for (const Transform* child : t.children()) children.push_back(ObjectJson(child->gameObject(), root));
  o["children"] = std::move(children);
  return o;
}

// Creates the array on first use and returns a reference into root, so that callers can append to
// it directly.
json& Section(json& root, const char* key) {
  if (!root.contains(key)) root[key] = json::array();
  return root[key];
}

}  // namespace

AssetBundleWriter::AssetBundleWriter() : doc_(std::make_unique<Doc>()) {}
AssetBundleWriter::~AssetBundleWriter() = default;

void AssetBundleWriter::AddTexture(const std::string& name, const Texture2D& texture) {
  // A braced list whose entries are all pairs starting with a text becomes a JSON object, not an
  // array. Names are not checked here; an empty or repeated one is refused on loading.
  Section(doc_->root, "textures").push_back({{"name", name}, {"png", json::binary(texture.EncodeToPNG())}, {"mipmap", texture.mipmap()}});
}

void AssetBundleWriter::AddMesh(const std::string& name, const Mesh& mesh) {
  json m = {{"name", name},
            {"vertices", Blob(mesh.vertices())},
            {"normals", Blob(mesh.normals())},
            {"tangents", Blob(mesh.tangents())},
            {"uv", Blob(mesh.uv())},
            {"uv2", Blob(mesh.uv2())},
            {"colors", Blob(mesh.colors())},
            {"boneWeights", Blob(mesh.boneWeights())},
            {"bindposes", Blob(mesh.bindposes())}};
  json subs = json::array();
  for (int i = 0; i < mesh.subMeshCount(); ++i) {
    auto t = mesh.GetTriangles(i);
    // Converted to 32-bit integers because the loader reads sub-mesh indices in that width.
    subs.push_back(Blob(std::vector<std::int32_t>(t.begin(), t.end())));
  }
  m["subMeshes"] = std::move(subs);
  Section(doc_->root, "meshes").push_back(std::move(m));
}

void AssetBundleWriter::AddMaterial(const std::string& name, const Material& material) {
  json m = {{"name", name}};
  if (material.shader()) m["shader"] = material.shader()->name();
  json vectors = json::object(), floats = json::object(), textures = json::object(), offsets = json::object(),
       scales = json::object();
  // A braced list of plain numbers becomes an array, here of the four entries that the loader
  // demands.
  for (auto& [p, v] : material.vectorProperties()) vectors[p] = {v.x, v.y, v.z, v.w};
  for (auto& [p, f] : material.floatProperties()) floats[p] = f;
  // The reference uses the texture's own name, while AddTexture stores the name it is given. The
  // two must agree, or the loader finds no such texture; the same goes for meshes and materials
  // used by objects.
  for (auto& [p, t] : material.textureProperties())
    if (t) textures[p] = t->name();
  for (auto& [p, v] : material.offsetProperties()) offsets[p] = {v.x, v.y};
  for (auto& [p, v] : material.scaleProperties()) scales[p] = {v.x, v.y};
  m["vectors"] = vectors;
  m["floats"] = floats;
  m["textures"] = textures;
  m["offsets"] = offsets;
  m["scales"] = scales;
  Section(doc_->root, "materials").push_back(std::move(m));
}

// The object is its own root for bone paths, so bones outside its tree cannot be expressed.
void AssetBundleWriter::AddObject(const GameObject& root) {
  Section(doc_->root, "objects").push_back(ObjectJson(root, root.transform()));
}

std::vector<std::uint8_t> AssetBundleWriter::Bytes() const {
  // Header filled in place: GCC 12 at -O3 mistakes a ranged insert here for an out-of-bounds copy.
  std::vector<std::uint8_t> out(8);
  const std::uint32_t v = AssetBundle::kVersion;
  std::memcpy(out.data(), AssetBundle::kMagic, 4);
  std::memcpy(out.data() + 4, &v, 4);
  // to_cbor appends to out, so the document starts at byte 8, where the loader looks for it.
  // Sections come out in the map's key order, which does not matter, since the loader fetches them
  // by name.
  json::to_cbor(doc_->root, out);
  return out;
}

bool AssetBundleWriter::Write(const std::string& path) const {
  const auto bytes = Bytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One test covers both a failed open and a failed write, since either leaves the stream in an
  // error state. Any file that was there before has already been truncated by then.
  if (!out) {
    Log::Error("engine", "AssetBundleWriter: cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace engine
