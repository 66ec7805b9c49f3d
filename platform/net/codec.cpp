/*
 * Turns client and server messages into length-prefixed binary frames and back. Encoding runs from
 * Encode through EncodeAny, where a Writer leaves room for the header, a Body overload appends the
 * kind byte and the fields, and the length is filled in last; a failure throws and leaves the
 * earlier contents of the buffer. Decoding runs through DecodeAny, where a Reader feeds ClientBody
 * or ServerBody and a failed check becomes an error text. Fields carry no names in the frame, so
 * each Body overload and its reading case must agree on their order. Numbers are stored low byte
 * first on any machine.
 */
#include "net/codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace net::codec {
namespace {

// Message kinds. Client and server kinds differ, so a frame sent the wrong way is refused.
enum Kind : std::uint8_t {
  // These numbers are the wire format, so both ends must agree on them: changing one makes frames
  // from the other end unreadable.
  kLogin = 0x01,
  kRelogin = 0x02,
  kBaseCall = 0x03,
  kCellCall = 0x04,
  kMove = 0x05,
  kTick = 0x06,

  kLoginOk = 0x41,
  kLoginFailed = 0x42,
  kKicked = 0x43,
  kCreate = 0x44,
  kDestroy = 0x45,
  kEnterWorld = 0x46,
  kLeaveWorld = 0x47,
  kProperty = 0x48,
  kCall = 0x49,
  kPosition = 0x4A,
  kControl = 0x4B,
  kTickAck = 0x4C,
};

// Value tags are the engine's kind numbers; object handles have no wire form.
using engine::ValueKind;
// Since the tags are the enumerators' own numbers, reordering ValueKind changes the wire format.
constexpr std::uint8_t kLastTag = static_cast<std::uint8_t>(ValueKind::Entity);

// Where the reader is when a check fails; caught at the top of each decode.
struct Malformed {
  // Counted from the start of the frame, header included.
  std::size_t offset;
  // Only the pointer is kept, so it must name a text that outlives the throw; the callers pass
  // literals.
  const char* what;
};

// Reads one code point at a time: the lead byte gives the length and the first bits, and each
// further byte adds six. For C3 A9 that is 3, then 3 * 64 + 41 = 233, or U+00E9. An empty text is
// valid.
bool ValidUtf8(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      // A continuation byte without a lead, or a byte from F8 up, cannot start a character.
      return false;
    }
    // Checked before the further bytes are read, so a character cut off at the end does not read
    // past the text.
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Shortest form only, no surrogates, nothing above U+10FFFF.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum of 0x80, and is refused; ED A0 80 gives the
    // surrogate D800 and F4 90 80 80 gives 0x110000, both refused too.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// --- Writing ---

class Writer {
 public:
  // Appends at the end of `out`; Finish() trims what was made room for and not written.
  explicit Writer(engine::Bytes& out) : out_(out), pos_(out.size()) {}

  std::size_t pos() const { return pos_; }
  // Must run after the last field. Until then the buffer may end in unwritten slack, which would
  // be counted as part of the frame.
  void Finish() { out_.resize(pos_); }

  // Room for n more bytes: the vector grows in small steps (its capacity geometrically), and
  // each field is then a plain store rather than a resize of its own.
  std::uint8_t* Room(std::size_t n) {
    // pos_ never passes out_.size(), so the subtraction cannot wrap. The pointer returned holds
    // until the next call, which may move the buffer.
    if (out_.size() - pos_ < n) Grow(n);
    std::uint8_t* p = out_.data() + pos_;
    pos_ += n;
    return p;
  }
  [[gnu::noinline]] void Grow(std::size_t n) {
    // With a capacity of 64, the first 4 bytes resize the buffer to min(64, 4 + 64) = 64, and it
    // needs no further growth up to there. If 70 bytes are then needed, it is resized to 134.
    const std::size_t need = pos_ + n;
    // Within the capacity while it lasts: a small frame after the reserve reallocates nothing.
    out_.resize(need <= out_.capacity() ? std::min(out_.capacity(), need + kSlack) : need + kSlack);
  }
  void U8(std::uint8_t v) { *Room(1) = v; }
  template <class T>
  void Fixed(T v) {
    using U = std::make_unsigned_t<T>;
    // Shifting is done on the unsigned type, so negative numbers go out as two's complement: an
    // int32 of -2 becomes FE FF FF FF.
    U u = static_cast<U>(v);
    std::uint8_t* p = Room(sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      p[i] = static_cast<std::uint8_t>(u & 0xFF);
      if constexpr (sizeof(T) > 1) u = static_cast<U>(u >> 8);
    }
  }
  void Bool(bool b) { U8(b ? 1 : 0); }
  void F32(float f) {
    // The Reader refuses infinities and NaN as well, so such a value fails here at the sender
    // instead of costing the connection at the other end.
    if (!std::isfinite(f)) throw EncodeError("a float is not finite");
    Fixed(std::bit_cast<std::uint32_t>(f));
  }
  static void Put32(std::uint8_t* p, std::uint32_t u) {
    // Checks no room of its own; the caller must have reserved the four bytes, as Vec does for all
    // three floats at once.
    for (std::size_t i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
  void F64(double d) {
    if (!std::isfinite(d)) throw EncodeError("a double is not finite");
    Fixed(std::bit_cast<std::uint64_t>(d));
  }
  void Vec(const engine::Vector3& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) throw EncodeError("a float is not finite");
    std::uint8_t* p = Room(12);
    Put32(p, std::bit_cast<std::uint32_t>(v.x));
    Put32(p + 4, std::bit_cast<std::uint32_t>(v.y));
    Put32(p + 8, std::bit_cast<std::uint32_t>(v.z));
  }
  void Count(std::size_t n) {
    // Writes seven bits per byte, lowest group first, with the top bit set while more follow: 300
    // becomes AC 02. The do loop makes zero take one byte.
    std::uint64_t v = n;
    do {
      std::uint8_t b = v & 0x7F;
      v >>= 7;
      if (v) b |= 0x80;
      U8(b);
    } while (v);
  }
  void Raw(const void* data, std::size_t n) {
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0) std::memcpy(Room(n), data, n);
  }
  void Text(const std::string& s) {
    // The limit counts bytes, not characters, and is checked before anything of the text is
    // written.
    if (s.size() > kMaxText) throw EncodeError("a text is longer than 1024 bytes");
    if (!ValidUtf8(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()))
      throw EncodeError("a text is not valid UTF-8");
    Count(s.size());
    Raw(s.data(), s.size());
  }
  void Blob(const engine::Bytes& b) {
    if (b.size() > kMaxText) throw EncodeError("a byte string is longer than 1024 bytes");
    Count(b.size());
    Raw(b.data(), b.size());
  }
  void Entries(std::size_t n) {
    if (n > kMaxEntries) throw EncodeError("a list or map has more than 1024 entries");
    Count(n);
  }

  // Depth is the number of lists and maps around this value. It grows only when a list or map is
  // entered, so scalars at the deepest allowed level still pass.
  void Val(const engine::Value& v, int depth) {
    const ValueKind kind = v.kind();
    if (kind == ValueKind::Object) throw EncodeError("an object handle has no wire form");
    U8(static_cast<std::uint8_t>(kind));
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          // An empty value is its tag alone.
          if constexpr (std::is_same_v<T, std::monostate>) {
          } else if constexpr (std::is_same_v<T, bool>) {
            // bool is an integral type too, so it must be taken before the integer branch, where
            // make_unsigned does not accept it.
            Bool(x);
          } else if constexpr (std::is_integral_v<T>) {
            Fixed(x);
          } else if constexpr (std::is_same_v<T, float>) {
            F32(x);
          } else if constexpr (std::is_same_v<T, double>) {
            F64(x);
          } else if constexpr (std::is_same_v<T, std::string>) {
            Text(x);
          } else if constexpr (std::is_same_v<T, engine::Bytes>) {
            Blob(x);
          } else if constexpr (std::is_same_v<T, engine::Vector3>) {
            Vec(x);
          } else if constexpr (std::is_same_v<T, engine::ValueList>) {
            List(x, depth + 1);
          } else if constexpr (std::is_same_v<T, engine::ValueMap>) {
            Map(x, depth + 1);
          } else if constexpr (std::is_same_v<T, engine::EntityId>) {
            // An entity reference travels as its bare id; finding the entity is left to the
            // receiver.
            Fixed(x.id);
          }
        },
        v.storage());
  }
  void List(const engine::ValueList& list, int depth) {
    // Tested on entry, so the recursion stops at the limit before anything of the deeper list is
    // written.
    if (depth > kMaxDepth) throw EncodeError("values are nested more than 8 deep");
    Entries(list.size());
    for (const engine::Value& item : list) Val(item, depth);
  }
  void Map(const engine::ValueMap& map, int depth) {
    if (depth > kMaxDepth) throw EncodeError("values are nested more than 8 deep");
    Entries(map.size());
    for (const auto& [key, value] : map) {
      Text(key);
      Val(value, depth);
    }
  }

 private:
  static constexpr std::size_t kSlack = 64;
  engine::Bytes& out_;
  std::size_t pos_;
};

void Body(Writer& w, const msg::Login& m) {
  w.U8(kLogin);
  w.Fixed(m.version);
  w.Text(m.name);
  w.Text(m.password);
  w.Blob(m.data);
}
void Body(Writer& w, const msg::Relogin& m) {
  w.U8(kRelogin);
  w.Fixed(m.uuid);
  w.Fixed(m.ticket);
}
void Body(Writer& w, const msg::EntityCall& m) {
  // The side has no field of its own; the kind byte carries it, and ClientBody turns it back.
  w.U8(m.side == CallSide::Base ? kBaseCall : kCellCall);
  w.Fixed(m.entity_id);
  w.Text(m.method);
  // The argument list itself is nesting level 1, whereas a Property value starts at 0 and may
  // therefore nest one level deeper than an argument.
  w.List(m.args, 1);
}
void Body(Writer& w, const msg::Move& m) {
  w.U8(kMove);
  w.Fixed(m.id);
  w.Vec(m.position);
  w.Vec(m.direction);
}
void Body(Writer& w, const msg::Tick& m) {
  w.U8(kTick);
  w.Fixed(m.seq);
}
void Body(Writer& w, const msg::LoginOk& m) {
  w.U8(kLoginOk);
  w.Fixed(m.uuid);
  w.Fixed(m.ticket);
}
void Body(Writer& w, const msg::LoginFailed& m) {
  w.U8(kLoginFailed);
  w.Fixed(m.code);
}
void Body(Writer& w, const msg::Kicked& m) {
  w.U8(kKicked);
  w.Fixed(m.code);
  w.Text(m.reason);
}
void Body(Writer& w, const msg::Create& m) {
  w.U8(kCreate);
  w.Fixed(m.id);
  w.Text(m.type);
  w.Bool(m.player);
  w.Map(m.properties, 1);
}
void Body(Writer& w, const msg::Destroy& m) {
  w.U8(kDestroy);
  w.Fixed(m.id);
}
void Body(Writer& w, const msg::EnterWorld& m) {
  w.U8(kEnterWorld);
  w.Fixed(m.id);
}
void Body(Writer& w, const msg::LeaveWorld& m) {
  w.U8(kLeaveWorld);
  w.Fixed(m.id);
}
void Body(Writer& w, const msg::Property& m) {
  w.U8(kProperty);
  w.Fixed(m.id);
  w.Text(m.name);
  w.Val(m.value, 0);
}
void Body(Writer& w, const msg::Call& m) {
  w.U8(kCall);
  w.Fixed(m.id);
  w.Text(m.method);
  w.List(m.args, 1);
}
void Body(Writer& w, const msg::Position& m) {
  w.U8(kPosition);
  w.Fixed(m.id);
  w.Vec(m.position);
  w.Vec(m.direction);
  w.Bool(m.jump);
}
void Body(Writer& w, const msg::Control& m) {
  w.U8(kControl);
  w.Fixed(m.id);
  w.Bool(m.controlled);
}
void Body(Writer& w, const msg::TickAck& m) {
  w.U8(kTickAck);
  w.Fixed(m.seq);
}

constexpr std::size_t kSmallFrame = 64;

template <class Message>
void EncodeAny(const Message& message, engine::Bytes& out, std::size_t max_frame) {
  // The frame is appended, so the buffer may already hold others. Sizes and the header position
  // are counted from here.
  const std::size_t start = out.size();
  // Room for the small frames that make most of the traffic, in one allocation; a buffer that
  // collects frames still grows geometrically.
  if (out.capacity() - start < kSmallFrame) out.reserve(std::max(start + kSmallFrame, 2 * out.capacity()));
  try {
    Writer w(out);
    // The length is not known yet, so the header bytes are only set aside and filled in after the
    // body.
    w.Room(kHeaderSize);
    std::visit([&](const auto& m) { Body(w, m); }, message);
    // Trims the slack first, as the size is taken from the buffer on the next line.
    w.Finish();
    const std::size_t size = out.size() - start;
    if (size > max_frame) {
      throw EncodeError("the frame is " + std::to_string(size) + " bytes, above the limit of " +
                        std::to_string(max_frame));
    }
    // The header counts the bytes after it, while the limit above applies to the whole frame: a
    // frame of 17 bytes stores 13, as 0D 00 00 00.
    const auto length = static_cast<std::uint32_t>(size - kHeaderSize);
    for (std::size_t i = 0; i < kHeaderSize; ++i) out[start + i] = static_cast<std::uint8_t>(length >> (8 * i));
  } catch (...) {
    // Takes back the partial frame whatever was thrown, so frames collected earlier in the buffer
    // stay usable.
    out.resize(start);
    throw;
  }
}

// --- Reading ---

class Reader {
 public:
  // Holds a view, not a copy: the frame's bytes must stay alive while reading.
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  // Faults name the start of the item last read.
  [[noreturn]] void Fail(const char* what) const { throw Malformed{mark_, what}; }
  std::size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ == data_.size(); }

  const std::uint8_t* Take(std::size_t n) {
    // The mark is set before the length check, so a frame that ends early is reported at the start
    // of the item that did not fit.
    mark_ = pos_;
    // Comparing the bytes left, instead of adding n to the position, cannot overflow.
    if (data_.size() - pos_ < n) Fail("the frame ends early");
    const std::uint8_t* p = data_.data() + pos_;
    pos_ += n;
    return p;
  }
  std::uint8_t U8() { return *Take(1); }
  template <class T>
  T Fixed() {
    using U = std::make_unsigned_t<T>;
    const std::uint8_t* p = Take(sizeof(T));
    U u = 0;
    // Goes from the last byte down, because the lowest byte comes first: 0D 00 00 00 gives 13.
    for (std::size_t i = sizeof(T); i-- > 0;) {
      if constexpr (sizeof(T) > 1) u = static_cast<U>(u << 8);
      u = static_cast<U>(u | p[i]);
    }
    return static_cast<T>(u);
  }
  bool Bool() {
    const std::uint8_t b = U8();
    // Other values are refused instead of read as true, so each bool has exactly one encoding.
    if (b > 1) Fail("a bool is neither 0 nor 1");
    return b == 1;
  }
  float F32() {
    const float f = std::bit_cast<float>(Fixed<std::uint32_t>());
    if (!std::isfinite(f)) Fail("a float is not finite");
    return f;
  }
  double F64() {
    const double d = std::bit_cast<double>(Fixed<std::uint64_t>());
    if (!std::isfinite(d)) Fail("a double is not finite");
    return d;
  }
  engine::Vector3 Vec() {
    engine::Vector3 v;
    // A failed attempt leaves the position alone, so the slow path below starts at the same byte
    // and fails at the exact float.
    if (WholeVec(v)) return v;
    // Read field by field, so that a fault names the float it is in.
    v.x = F32();
    v.y = F32();
    v.z = F32();
    return v;
  }
  // The vector in one step when all 12 bytes are there and finite; otherwise reads nothing.
  bool WholeVec(engine::Vector3& v) {
    if (data_.size() - pos_ < 12) return false;
    const std::uint8_t* p = data_.data() + pos_;
    const float x = std::bit_cast<float>(Get32(p));
    const float y = std::bit_cast<float>(Get32(p + 4));
    const float z = std::bit_cast<float>(Get32(p + 8));
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    v = engine::Vector3(x, y, z);
    // Leaves the mark on the third float, just as reading field by field would.
    mark_ = pos_ + 8;
    pos_ += 12;
    return true;
  }
  static std::uint32_t Get32(const std::uint8_t* p) {
    // Each byte is widened to unsigned first; as a plain int, a high byte shifted by 24 could run
    // into the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  }
  // A count no larger than `limit`, in its shortest form.
  std::size_t Count(std::size_t limit, const char* too_large) {
    // Reverses Writer::Count: AC 02 gives 44, then 44 + 2 * 128 = 300.
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 21) Fail(too_large);  // every limit fits in three groups
      const std::uint8_t b = U8();
      // A zero byte after the first adds nothing to the value, so 80 00 is refused as a longer way
      // to write 0. A middle group of 80 is allowed, as in 80 80 01 for 16384.
      if (shift > 0 && b == 0) Fail("a length is not in its shortest form");
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      // Tested after every group, so an excessive length is refused before anything is allocated
      // for it.
      if (v > limit) Fail(too_large);
      if (!(b & 0x80)) break;
    }
    return static_cast<std::size_t>(v);
  }
  std::string Text() {
    const std::size_t n = Count(kMaxText, "a text is longer than 1024 bytes");
    const std::uint8_t* p = Take(n);
    // The last Take was for the contents, so this fault names the text's first byte and not its
    // length.
    if (!ValidUtf8(p, n)) Fail("a text is not valid UTF-8");
    return std::string(reinterpret_cast<const char*>(p), n);
  }
  engine::Bytes Blob() {
    const std::size_t n = Count(kMaxText, "a byte string is longer than 1024 bytes");
    const std::uint8_t* p = Take(n);
    return engine::Bytes(p, p + n);
  }
  std::size_t Entries() { return Count(kMaxEntries, "a list or map has more than 1024 entries"); }

  engine::Value Val(int depth) {
    const std::uint8_t tag = U8();
    if (tag > kLastTag) Fail("unknown value tag");
    switch (static_cast<ValueKind>(tag)) {
      case ValueKind::None: return engine::Value();
      case ValueKind::Bool: return engine::Value(Bool());
      case ValueKind::Int8: return engine::Value(Fixed<std::int8_t>());
      case ValueKind::UInt8: return engine::Value(Fixed<std::uint8_t>());
      case ValueKind::Int16: return engine::Value(Fixed<std::int16_t>());
      case ValueKind::UInt16: return engine::Value(Fixed<std::uint16_t>());
      case ValueKind::Int32: return engine::Value(Fixed<std::int32_t>());
      case ValueKind::UInt32: return engine::Value(Fixed<std::uint32_t>());
      case ValueKind::Int64: return engine::Value(Fixed<std::int64_t>());
      case ValueKind::UInt64: return engine::Value(Fixed<std::uint64_t>());
      case ValueKind::Float: return engine::Value(F32());
      case ValueKind::Double: return engine::Value(F64());
      case ValueKind::Text: return engine::Value(Text());
      case ValueKind::Bytes: return engine::Value(Blob());
      case ValueKind::Vector3: return engine::Value(Vec());
      case ValueKind::List: return engine::Value(List(depth + 1));
      case ValueKind::Map: return engine::Value(Map(depth + 1));
      case ValueKind::Entity: return engine::Value(engine::EntityId{Fixed<std::int32_t>()});
      // An object tag ends in the same fault as an unknown one, matching the Writer's refusal to
      // send it. The mark is still on the tag, as nothing else was read.
      case ValueKind::Object: break;
    }
    Fail("unknown value tag");
  }
  engine::ValueList List(int depth) {
    // Keeps the recursion bounded whatever the frame holds.
    if (depth > kMaxDepth) Fail("values are nested more than 8 deep");
    const std::size_t n = Entries();
    engine::ValueList list;
    // The count has already passed its limit, so a short frame that claims many entries can
    // reserve no more than kMaxEntries.
    list.reserve(n);
    for (std::size_t i = 0; i < n; ++i) list.push_back(Val(depth));
    return list;
  }
  engine::ValueMap Map(int depth) {
    if (depth > kMaxDepth) Fail("values are nested more than 8 deep");
    const std::size_t n = Entries();
    engine::ValueMap map;
    for (std::size_t i = 0; i < n; ++i) {
      // Remembers where the key's length starts, because Text moves the mark on to the contents
      // before the duplicate is noticed.
      const std::size_t at = pos_;
      std::string key = Text();
      if (map.Contains(key)) throw Malformed{at, "a map repeats a key"};
      engine::Value value = Val(depth);
      map.Set(std::move(key), std::move(value));
    }
    return map;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  std::size_t mark_ = 0;
};

msg::ClientMessage ClientBody(Reader& r) {
  const std::uint8_t kind = r.U8();
  switch (kind) {
    case kLogin: {
      msg::Login m;
      // One read per statement keeps the order of the fields on the wire plain; Body for Login
      // writes them in the same order.
      m.version = r.Fixed<std::int32_t>();
      m.name = r.Text();
      m.password = r.Text();
      m.data = r.Blob();
      return m;
    }
    case kRelogin: {
      msg::Relogin m;
      m.uuid = r.Fixed<std::uint64_t>();
      m.ticket = r.Fixed<std::uint64_t>();
      return m;
    }
    case kBaseCall:
    case kCellCall: {
      msg::EntityCall m;
      m.side = kind == kBaseCall ? CallSide::Base : CallSide::Cell;
      m.entity_id = r.Fixed<std::int32_t>();
      m.method = r.Text();
      m.args = r.List(1);
      return m;
    }
    case kMove: {
      msg::Move m;
      m.id = r.Fixed<std::int32_t>();
      m.position = r.Vec();
      m.direction = r.Vec();
      return m;
    }
    case kTick: return msg::Tick{r.Fixed<std::uint32_t>()};
    // The kind byte has been read already, so its offset is one back.
    default: throw Malformed{r.pos() - 1, "unknown client message kind"};
  }
}

msg::ServerMessage ServerBody(Reader& r) {
  const std::uint8_t kind = r.U8();
  switch (kind) {
    case kLoginOk: {
      msg::LoginOk m;
      m.uuid = r.Fixed<std::uint64_t>();
      m.ticket = r.Fixed<std::uint64_t>();
      return m;
    }
    case kLoginFailed: return msg::LoginFailed{r.Fixed<std::int32_t>()};
    case kKicked: {
      msg::Kicked m;
      m.code = r.Fixed<std::int32_t>();
      m.reason = r.Text();
      return m;
    }
    case kCreate: {
      msg::Create m;
      m.id = r.Fixed<std::int32_t>();
      m.type = r.Text();
      m.player = r.Bool();
      m.properties = r.Map(1);
      return m;
    }
    case kDestroy: return msg::Destroy{r.Fixed<std::int32_t>()};
    case kEnterWorld: return msg::EnterWorld{r.Fixed<std::int32_t>()};
    case kLeaveWorld: return msg::LeaveWorld{r.Fixed<std::int32_t>()};
    case kProperty: {
      msg::Property m;
      m.id = r.Fixed<std::int32_t>();
      m.name = r.Text();
      // Depth 0, as in the matching Body: a value alone is not nested yet, while Create's map and
      // Call's list start at 1.
      m.value = r.Val(0);
      return m;
    }
    case kCall: {
      msg::Call m;
      m.id = r.Fixed<std::int32_t>();
      m.method = r.Text();
      m.args = r.List(1);
      return m;
    }
    case kPosition: {
      msg::Position m;
      m.id = r.Fixed<std::int32_t>();
      m.position = r.Vec();
      m.direction = r.Vec();
      m.jump = r.Bool();
      return m;
    }
    case kControl: {
      msg::Control m;
      m.id = r.Fixed<std::int32_t>();
      m.controlled = r.Bool();
      return m;
    }
    case kTickAck: return msg::TickAck{r.Fixed<std::uint32_t>()};
    default: throw Malformed{r.pos() - 1, "unknown server message kind"};
  }
}

template <class Message, class ReadBody>
Decoded<Message> DecodeAny(std::span<const std::uint8_t> frame, std::size_t max_frame, ReadBody read_body) {
  Decoded<Message> out;
  // Must come first, since taking the first kHeaderSize bytes of a shorter span is undefined.
  if (frame.size() < kHeaderSize) {
    out.error = "the frame is shorter than its header";
    return out;
  }
  // Only the verdict is used here; a refused length has already put its reason into out.error.
  if (!FrameLength(frame.first<kHeaderSize>(), max_frame, out.error)) return out;
  Reader r(frame);
  try {
    // The header is read again through the Reader, so that the offsets in faults count from the
    // start of the frame.
    const auto length = r.Fixed<std::uint32_t>();
    // The buffer must hold exactly one frame: with 17 bytes the header has to say 13. Splitting a
    // stream into frames is the caller's work.
    if (length != frame.size() - kHeaderSize) {
      out.error = length > frame.size() - kHeaderSize ? "the frame ends early" : "bytes follow the frame";
      return out;
    }
    Message m = read_body(r);
    // A body that is too long for its kind is refused even when the header agrees with the frame's
    // size.
    if (!r.AtEnd()) throw Malformed{r.pos(), "bytes follow the message"};
    out.message.emplace(std::move(m));
  } catch (const Malformed& e) {
    // Reads like "at byte 12: unknown value tag". The message stays empty then, as it is set only
    // after the last check.
    out.error = "at byte " + std::to_string(e.offset) + ": " + e.what;
  }
  return out;
}

template <class Message>
const char* Name(const Message& message, const char* const* names) {
  // The names are picked by the variant's index, so each table must follow the order of the
  // alternatives in its message type.
  return names[message.index()];
}

}  // namespace

void Encode(const msg::ClientMessage& message, engine::Bytes& out) { EncodeAny(message, out, kMaxClientFrame); }

void Encode(const msg::ServerMessage& message, engine::Bytes& out) { EncodeAny(message, out, kMaxServerFrame); }

engine::Bytes EncodeFrame(const msg::ClientMessage& message) {
  engine::Bytes out;
  Encode(message, out);
  return out;
}

engine::Bytes EncodeFrame(const msg::ServerMessage& message) {
  engine::Bytes out;
  Encode(message, out);
  return out;
}

Decoded<msg::ClientMessage> DecodeClient(std::span<const std::uint8_t> frame) {
  return DecodeAny<msg::ClientMessage>(frame, kMaxClientFrame, ClientBody);
}

Decoded<msg::ServerMessage> DecodeServer(std::span<const std::uint8_t> frame) {
  return DecodeAny<msg::ServerMessage>(frame, kMaxServerFrame, ServerBody);
}

std::optional<std::size_t> FrameLength(std::span<const std::uint8_t, kHeaderSize> header, std::size_t max_frame,
                                       std::string& error) {
  std::uint32_t length = 0;
  // Rebuilds the length from the four header bytes alone, so a stream reader can learn a frame's
  // size before the rest has arrived.
  for (std::size_t i = kHeaderSize; i-- > 0;) length = (length << 8) | header[i];
  // Even the smallest message has its kind byte, so a length of zero cannot be a frame.
  if (length == 0) {
    error = "a frame has no message kind";
    return std::nullopt;
  }
  // The header is taken off the limit instead of added to the length, which could wrap near the
  // top of 32 bits. This needs a max_frame no smaller than the header.
  if (length > max_frame - kHeaderSize) {
    error = "a frame of " + std::to_string(std::uint64_t{length} + kHeaderSize) + " bytes is above the limit of " +
            std::to_string(max_frame);
    return std::nullopt;
  }
  // The result is the whole frame with its header: a stored length of 13 gives 17.
  return std::size_t{length} + kHeaderSize;
}

const char* KindName(const msg::ClientMessage& message) {
  // Calls are named by their side before the table is used; the table's "EntityCall" entry keeps
  // the later names at their indexes.
  if (const auto* call = std::get_if<msg::EntityCall>(&message))
    return call->side == CallSide::Base ? "BaseCall" : "CellCall";
  static const char* const names[] = {"Login", "Relogin", "EntityCall", "Move", "Tick"};
  return Name(message, names);
}

const char* KindName(const msg::ServerMessage& message) {
  static const char* const names[] = {"LoginOk",    "LoginFailed", "Kicked", "Create",   "Destroy", "EnterWorld",
                                      "LeaveWorld", "Property",    "Call",   "Position", "Control", "TickAck"};
  return Name(message, names);
}

}  // namespace net::codec
