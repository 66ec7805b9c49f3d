/*
 * Turns an object graph into a flat run of bytes and back by way of run-time type information.
 * Serialize runs a Writer whose Value calls itself for the members of an object and appends tagged
 * records after a fixed header; Deserialize runs a Reader whose Value and Object consume the same
 * records in the same order. Both number the shared objects, so a repeated or cyclic link becomes
 * a short reference. The two classes must change together, since a record read differently from
 * how it was written shifts the bytes behind it. When a read fails, the half-built objects are
 * emptied before the error goes on.
 */
#include "library/storage/binary_formatter.h"

#include <bit>
#include <cstring>
#include <map>

namespace sys {
namespace {

// These numbers are stored in the output, so a new tag belongs at the end; one put in the middle
// would renumber the later ones, and stored graphs would be read as other kinds.
enum Tag : std::uint8_t {
  kNull = 0,
  kBool,
  kInt16,
  kInt32,
  kInt64,
  kFloat,
  kDouble,
  kString,
  kDateTime,
  kTimeSpan,
  kEnum,
  kObject,     // a new shared object: id, class, members
  kReference,  // an object written before: id
  kStruct,     // an object held by value: class, members
};

constexpr std::uint8_t kMagic[] = {'Z', 'B', 'G', 1};
constexpr int kMaxDepth = 64;

// Compares the exact attribute type by the address of its Type, so an attribute derived from
// SerializableAttribute does not count.
bool Serializable(const Type& t) {
  for (const auto& a : t.GetCustomAttributes())
    if (&a->GetType() == &TypeOf<SerializableAttribute>()) return true;
  return false;
}

// Shared by Writer, Reader and Abandon. A property needs both accessors because the Writer reads
// it and the Reader has to set it again.
std::vector<const MemberInfo*> Members(const Type& t) {
  std::vector<const MemberInfo*> out;
  for (const auto* f : t.GetFields(AllInstance)) out.push_back(f);
  for (const auto* p : t.GetProperties(AllInstance))
    if (p->CanRead() && p->CanWrite()) out.push_back(p);
  return out;
}

class Writer {
 public:
  BinaryFormatter::Bytes out{std::begin(kMagic), std::end(kMagic)};

  // Writes one record, a tag and then its payload. With the header, a root std::int32_t of 5 gives
  // nine bytes: four of kMagic, tag 3, then 5 0 0 0. The comma expressions keep the tag in front,
  // since their left side runs first.
  void Value(const std::any& box, const Type& type, int depth) {
    // The root is at depth 0 and members are one deeper, so depth 64 still passes and 65 throws,
    // which bounds the recursion.
    if (depth > kMaxDepth) throw SerializationException("The object graph is nested too deeply.");
    if (!box.has_value()) return Byte(kNull);
    if (&type == &TypeOf<bool>()) return Byte(kBool), Byte(std::any_cast<bool>(box) ? 1 : 0);
    if (&type == &TypeOf<std::int16_t>()) return Byte(kInt16), Fixed(static_cast<std::uint16_t>(std::any_cast<std::int16_t>(box)));
    if (&type == &TypeOf<std::int32_t>()) return Byte(kInt32), Fixed(static_cast<std::uint32_t>(std::any_cast<std::int32_t>(box)));
    if (&type == &TypeOf<std::int64_t>()) return Byte(kInt64), Fixed(static_cast<std::uint64_t>(std::any_cast<std::int64_t>(box)));
    if (&type == &TypeOf<float>()) return Byte(kFloat), Fixed(std::bit_cast<std::uint32_t>(std::any_cast<float>(box)));
    if (&type == &TypeOf<double>()) return Byte(kDouble), Fixed(std::bit_cast<std::uint64_t>(std::any_cast<double>(box)));
    if (&type == &TypeOf<std::string>()) return Byte(kString), Text(std::any_cast<std::string>(box));
    if (&type == &TypeOf<DateTime>()) return Byte(kDateTime), Fixed(static_cast<std::uint64_t>(std::any_cast<DateTime>(box).Ticks()));
    if (&type == &TypeOf<TimeSpan>()) return Byte(kTimeSpan), Fixed(static_cast<std::uint64_t>(std::any_cast<TimeSpan>(box).Ticks()));
    if (type.IsEnum()) {
      Byte(kEnum);
      Text(type.FullName());
      return Fixed(static_cast<std::uint64_t>(type.EnumValue(box).value_or(0)));
    }
    // A delegate whose box is empty has already been written as kNull above; only a set one gets
    // here.
    if (type.Kind() == TypeKind::Delegate) throw SerializationException("A delegate cannot be serialised.");
    if (type.Kind() == TypeKind::Primitive || type.Kind() == TypeKind::Interface)
      throw SerializationException("Type '" + type.FullName() + "' is not supported by the serialiser.");
    if (!Serializable(type))
      throw SerializationException("Type '" + type.FullName() + "' is not marked as serializable.");

    std::any copy = box;
    // For a struct held by value, object points into copy, so copy has to live until the member
    // loop ends.
    void* object = type.Unbox(copy);
    if (!object) throw SerializationException("A value of type '" + BoxTypeName(box) + "' is no " + type.FullName() + ".");
    // A box whose C++ type is not the class itself holds it by pointer, so the object's address is
    // its identity. A struct held by value gets no id and is written out in full each time.
    const bool shared = std::type_index(box.type()) != type.CppType();
    if (shared) {
      if (auto it = ids_.find(object); it != ids_.end()) return Byte(kReference), Count(it->second);
      const std::uint64_t id = ids_.size() + 1;
      // Registered before the members are written, so that cycles end: with A pointing to B and B
      // back to A, the output is object 1, object 2 inside it, then a reference to 1.
      ids_.emplace(object, id);
      Byte(kObject);
      Count(id);
    } else {
      Byte(kStruct);
    }
    Text(type.FullName());
    const auto members = Members(type);
    Count(members.size());
    for (const auto* m : members) {
      Text(m->Name());
      try {
        Value(m->GetValue(ObjectRef{object, &type}), m->MemberType(), depth + 1);
      } catch (const SerializationException& e) {
        // Each level adds its own member on the way out, so the message gives the path from the
        // innermost member to the outermost.
        throw SerializationException(std::string(e.what()) + " (member " + type.FullName() + "." + m->Name() + ")");
      }
    }
  }

 private:
  void Byte(std::uint8_t b) { out.push_back(b); }
  template <class U>
  void Fixed(U v) {
    // Low byte first, whatever the byte order of the machine: 0x0102 as 16 bits gives 02 01.
    for (std::size_t i = 0; i < sizeof(U); ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Seven bits per byte, lowest first, with the top bit set while more follow: 300 is 44 with 2
  // left over, so the bytes are AC 02. Zero still takes one byte, hence the test at the end.
  void Count(std::uint64_t n) {
    do {
      std::uint8_t b = n & 0x7f;
      n >>= 7;
      out.push_back(n ? b | 0x80 : b);
    } while (n);
  }
  void Text(const std::string& s) {
    Count(s.size());
    out.insert(out.end(), s.begin(), s.end());
  }

  std::map<const void*, std::uint64_t> ids_;
};

class Reader {
 public:
  explicit Reader(const BinaryFormatter::Bytes& in) : in_(in) {
    if (in.size() < sizeof kMagic || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) Fail("it does not begin with a graph header");
    at_ = sizeof kMagic;
  }

  BinaryFormatter::Graph Value(int depth) {
    if (depth > kMaxDepth) Fail("it is nested too deeply");
    switch (Byte()) {
      case kNull: return {};
      case kBool: {
        const std::uint8_t b = Byte();
        if (b > 1) Fail("a Boolean is neither 0 nor 1");
        return {b == 1, &TypeOf<bool>()};
      }
      case kInt16: return {static_cast<std::int16_t>(Fixed<std::uint16_t>()), &TypeOf<std::int16_t>()};
      case kInt32: return {static_cast<std::int32_t>(Fixed<std::uint32_t>()), &TypeOf<std::int32_t>()};
      case kInt64: return {static_cast<std::int64_t>(Fixed<std::uint64_t>()), &TypeOf<std::int64_t>()};
      case kFloat: return {std::bit_cast<float>(Fixed<std::uint32_t>()), &TypeOf<float>()};
      case kDouble: return {std::bit_cast<double>(Fixed<std::uint64_t>()), &TypeOf<double>()};
      case kString: return {Text(), &TypeOf<std::string>()};
      case kDateTime: {
        const auto ticks = static_cast<std::int64_t>(Fixed<std::uint64_t>());
        if (ticks < 0 || ticks > DateTime::MaxTicks) Fail("a DateTime is out of range");
        return {DateTime(ticks), &TypeOf<DateTime>()};
      }
      case kTimeSpan: return {TimeSpan(static_cast<std::int64_t>(Fixed<std::uint64_t>())), &TypeOf<TimeSpan>()};
      case kEnum: {
        const Type& t = Class(Text());
        if (!t.IsEnum()) Fail("'" + t.FullName() + "' is no enumeration");
        return {t.EnumBox(static_cast<std::int64_t>(Fixed<std::uint64_t>())), &t};
      }
      case kReference: {
        auto it = objects_.find(Count());
        // Ids resolve only backwards, to objects whose record has already begun.
        if (it == objects_.end()) Fail("it refers to an object not read before");
        return it->second;
      }
      case kObject: {
        const std::uint64_t id = Count();
        // emplace would keep the first object under a repeated id, and later references would
        // reach the wrong one.
        if (objects_.contains(id)) Fail("two objects have one id");
        return Object(depth, &id);
      }
      case kStruct: return Object(depth, nullptr);
      default: Fail("it holds an unknown record");
    }
  }

  // After a failed read: every object built so far loses its members, so that objects which refer
  // to each other (a cycle read before the fault) are freed with the reader rather than kept alive
  // by one another.
  void Abandon() noexcept {
    for (auto& [id, graph] : objects_) {
      void* object = graph.type->Unbox(graph.value);
      if (!object) continue;
      for (const auto* m : Members(*graph.type)) {
        const ObjectRef ref{object, graph.type};
        try {
          m->SetValue(ref, std::any());  // a shared object, a text or an optional: empty
        } catch (...) {
          // Held by value: a fresh one drops whatever the old one referred to.
          try {
            if (m->MemberType().CanCreate()) m->SetValue(ref, m->MemberType().CreateInstance());
          } catch (...) {
          }
        }
      }
    }
    objects_.clear();
  }

 private:
  // The reported position is the one after the last byte taken. Being [[noreturn]], it may end a
  // branch of Value that has no Graph to return.
  [[noreturn]] void Fail(const std::string& why) const {
    throw SerializationException("The bytes hold no valid object graph: " + why + " (at byte " + std::to_string(at_) + ").");
  }
  std::uint8_t Byte() {
    if (at_ >= in_.size()) Fail("it ends too early");
    return in_[at_++];
  }
  template <class U>
  U Fixed() {
    U v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(Byte()) << (8 * i));
    return v;
  }
  std::uint64_t Count() {
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      // Ten bytes, with shifts 0 to 63, are enough for 64 bits; an eleventh would shift by 70,
      // which is undefined.
      if (shift > 63) Fail("a count is too long");
      const std::uint8_t b = Byte();
      n |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return n;
    }
  }
  std::string Text() {
    const std::uint64_t n = Count();
    // at_ does not pass the size, so this subtraction cannot wrap, whereas at_ + n could for a
    // huge n. Checking first also keeps a false length from causing a large allocation.
    if (n > in_.size() - at_) Fail("a text is longer than the bytes left");
    std::string s(reinterpret_cast<const char*>(in_.data() + at_), static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return s;
  }
  const Type& Class(const std::string& name) {
    const Type* t = Type::FindByFullName(name);
    if (!t) throw SerializationException("Unable to find type '" + name + "'.");
    return *t;
  }

  BinaryFormatter::Graph Object(int depth, const std::uint64_t* id) {
    const Type& type = Class(Text());
    if (!Serializable(type)) throw SerializationException("Type '" + type.FullName() + "' is not marked as serializable.");
    if (!type.CanCreate()) throw SerializationException("Type '" + type.FullName() + "' cannot be made.");
    BinaryFormatter::Graph graph{type.CreateInstance(), &type};
    // The map and the local graph hold the same shared object, so members set below are seen
    // through either.
    if (id) objects_.emplace(*id, graph);  // before the members, so cycles resolve
    void* object = type.Unbox(graph.value);
    const std::uint64_t count = Count();
    // Every member takes at least one byte for the length of its name, so a larger count cannot be
    // true.
    if (count > in_.size() - at_) Fail("a member count is larger than the bytes left");
    const auto members = Members(type);
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::string name = Text();
      const MemberInfo* member = nullptr;
      // Matched by name, so the stored order need not be the declared one. A member absent from
      // the bytes keeps what CreateInstance gave it.
      for (const auto* m : members)
        if (m->Name() == name) member = m;
      if (!member) throw SerializationException("Member '" + name + "' was not found in type '" + type.FullName() + "'.");
      const BinaryFormatter::Graph value = Value(depth + 1);
      try {
        member->SetValue(ObjectRef{object, &type}, value.value);
      } catch (const InvalidCastException& e) {
        throw SerializationException("Member '" + type.FullName() + "." + name + "' cannot take the stored value: " + e.what());
      }
    }
    return graph;
  }

  // Only a reference: the bytes must outlive the Reader, as they do in Deserialize.
  const BinaryFormatter::Bytes& in_;
  std::size_t at_ = 0;
  std::map<std::uint64_t, BinaryFormatter::Graph> objects_;
};

}  // namespace

BinaryFormatter::Bytes BinaryFormatter::Serialize(const std::any& root, const Type& type) {
  Writer w;
  w.Value(root, type, 0);
  // out is a member, so without std::move the return would copy the bytes.
  return std::move(w.out);
}

BinaryFormatter::Graph BinaryFormatter::Deserialize(const Bytes& bytes) {
  // Built outside the try: a bad header throws before there is any object to abandon.
  Reader r(bytes);
  try {
    return r.Value(0);
  } catch (...) {
    r.Abandon();
    throw;
  }
}

}  // namespace sys
