/*
 * Implements the dynamic value's keyed map, checked list access, equality and debug text. Map
 * operations all rest on a linear Find over the entries, and Set relies on it to keep keys unique.
 * List access goes through the exact read List(), so a wrong kind throws before an index is looked
 * at. Printing visits the stored alternative and calls itself for nested lists and maps, appending
 * everything to one string.
 */
#include "engine/value.h"

#include <charconv>
#include <ostream>
#include <system_error>

namespace engine {

// The switch has no default, so a compiler can warn about an unnamed new kind. A number outside
// the enum falls through to "unknown".
const char* KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::None: return "none";
    case ValueKind::Bool: return "bool";
    case ValueKind::Int8: return "int8";
    case ValueKind::UInt8: return "uint8";
    case ValueKind::Int16: return "int16";
    case ValueKind::UInt16: return "uint16";
    case ValueKind::Int32: return "int32";
    case ValueKind::UInt32: return "uint32";
    case ValueKind::Int64: return "int64";
    case ValueKind::UInt64: return "uint64";
    case ValueKind::Float: return "float";
    case ValueKind::Double: return "double";
    case ValueKind::Text: return "text";
    case ValueKind::Bytes: return "bytes";
    case ValueKind::Vector3: return "vector3";
    case ValueKind::List: return "list";
    case ValueKind::Map: return "map";
    case ValueKind::Entity: return "entity";
    case ValueKind::Object: return "object";
  }
  return "unknown";
}

ValueTypeError::ValueTypeError(ValueKind expected, ValueKind actual)
    : std::runtime_error(std::string("engine::Value: expected ") + KindName(expected) + ", got " + KindName(actual)),
      expected_(expected),
      actual_(actual) {}

// --- ValueMap ---------------------------------------------------------------------------------

ValueMap::ValueMap(std::initializer_list<Entry> entries) {
  // Going through Set merges repeated keys: {a: 1, b: 2, a: 3} becomes {a: 3, b: 2}.
  for (const Entry& e : entries) Set(e.first, e.second);
}

const Value* ValueMap::Find(std::string_view key) const {
  for (const Entry& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

// The pointer refers into the entry vector, so a later Set that appends, or an Erase, can
// invalidate it.
Value* ValueMap::Find(std::string_view key) {
  for (Entry& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

const Value& ValueMap::At(std::string_view key) const {
  if (const Value* v = Find(key)) return *v;
  throw std::out_of_range("engine::Value: map has no key \"" + std::string(key) + "\"");
}

void ValueMap::Set(std::string key, Value value) {
  // Searching comes before the moves below, while key still holds its text.
  if (Value* existing = Find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

bool ValueMap::Erase(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      // Later entries shift down and keep their order. The iterator is invalid afterwards, but
      // keys are unique, so the loop can end here.
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

// Order counts: {a: 1, b: 2} and {b: 2, a: 1} are different.
bool ValueMap::operator==(const ValueMap& other) const { return entries_ == other.entries_; }

// --- Value ------------------------------------------------------------------------------------

const Value& Value::operator[](std::size_t index) const {
  const ValueList& list = List();
  if (index >= list.size())
    throw std::out_of_range("engine::Value: list index " + std::to_string(index) + " out of range (size " +
                            std::to_string(list.size()) + ")");
  return list[index];
}

Value& Value::operator[](std::size_t index) {
  // The const reference selects the const overload with its checks; indexing *this directly would
  // call this function again without end. Casting const away is sound because this object is not
  // const here.
  const Value& self = *this;
  return const_cast<Value&>(self[index]);
}

// Any kind other than a map or a list, text and bytes included, makes List() throw ValueTypeError.
std::size_t Value::size() const {
  if (const ValueMap* m = std::get_if<ValueMap>(&data_)) return m->size();
  return List().size();
}

// The variant compares the held alternative first, so an int32 1 and an int64 1 are unequal.
bool Value::operator==(const Value& other) const { return data_ == other.data_; }

namespace {

template <class F>
void AppendFloat(std::string& out, F f) {
  char buf[64];
  // Without a precision argument, to_chars writes the shortest text that reads back to the same F,
  // which is why float and double keep their own instantiations: 0.1f gives 0.1, not the longer
  // digits of its double.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  if (ec != std::errc()) {
    out += "?";
    return;
  }
  const std::string_view text(buf, static_cast<std::size_t>(end - buf));
  out += text;
  // Keep floats recognisable: 1 prints as 1.0.
  if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

void AppendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the < 0x20 test below.
    // As unsigned they reach the last branch, so UTF-8 text is copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          // High digit first: byte 0x1b becomes \x1b.
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void AppendValue(std::string& out, const Value& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out += "none";
        } else if constexpr (std::is_same_v<T, bool>) {
          // Must be tested before the integer branch, since bool is an integral type too and would
          // print as 1 or 0.
          out += v ? "true" : "false";
        } else if constexpr (std::is_integral_v<T>) {
          // Widening with the same signedness keeps the value and makes the small integers print
          // as numbers: an int8 of -5 gives -5.
          out += std::to_string(static_cast<std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>>(v));
        } else if constexpr (std::is_floating_point_v<T>) {
          AppendFloat(out, v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          AppendQuoted(out, v);
        } else if constexpr (std::is_same_v<T, Bytes>) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "bytes[";
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ' ';
            out += kHex[v[i] >> 4];
            out += kHex[v[i] & 0xf];
          }
          out += ']';
        } else if constexpr (std::is_same_v<T, Vector3>) {
          out += '(';
          AppendFloat(out, v.x);
          out += ", ";
          AppendFloat(out, v.y);
          out += ", ";
          AppendFloat(out, v.z);
          out += ')';
        } else if constexpr (std::is_same_v<T, ValueList>) {
          out += '[';
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            AppendValue(out, v[i]);
          }
          out += ']';
        } else if constexpr (std::is_same_v<T, ValueMap>) {
          out += '{';
          bool first = true;
          // Entries come in insertion order, so maps that compare equal print alike, apart from
          // zeros of different sign.
          for (const auto& [key, item] : v) {
            if (!first) out += ", ";
            first = false;
            AppendQuoted(out, key);
            out += ": ";
            AppendValue(out, item);
          }
          out += '}';
        } else if constexpr (std::is_same_v<T, EntityId>) {
          out += v.IsNone() ? std::string("entity(none)") : "entity(" + std::to_string(v.id) + ")";
        } else if constexpr (std::is_same_v<T, Handle>) {
          out += v.IsNone() ? std::string("object(none)")
                            : "object(" + std::to_string(v.index) + ":" + std::to_string(v.generation) + ")";
        }
      },
      value.storage());
}

}  // namespace

std::string Value::ToString() const {
  std::string out;
  AppendValue(out, *this);
  return out;
}

void PrintTo(const Value& value, std::ostream* os) { *os << value.ToString(); }

std::ostream& operator<<(std::ostream& os, const Value& value) { return os << value.ToString(); }

}  // namespace engine
