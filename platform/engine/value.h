#pragma once
// engine::Value: the one dynamic value of the engine (event arguments, scene parameters, battle
// results, task statistics, values on the wire). Exact reads (As) throw on a kind mismatch;
// lenient reads (Get) give an optional and widen numbers only where no value can be lost.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"

namespace engine {

// A server entity id; 0 is none.
struct EntityId {
  std::int32_t id = 0;

  constexpr bool IsNone() const { return id == 0; }
  constexpr bool operator==(const EntityId&) const = default;
  constexpr auto operator<=>(const EntityId&) const = default;
};

// In the order of Value's alternatives.
enum class ValueKind : std::uint8_t {
  None,
  Bool,
  Int8,
  UInt8,
  Int16,
  UInt16,
  Int32,
  UInt32,
  Int64,
  UInt64,
  Float,
  Double,
  Text,
  Bytes,
  Vector3,
  List,
  Map,
  Entity,
  Object,
};

// "none", "bool", "int8", ..., "text", "bytes", "vector3", "list", "map", "entity", "object".
const char* KindName(ValueKind kind);

// An exact read met another kind.
class ValueTypeError : public std::runtime_error {
 public:
  ValueTypeError(ValueKind expected, ValueKind actual);
  ValueKind expected() const { return expected_; }
  ValueKind actual() const { return actual_; }

 private:
  ValueKind expected_;
  ValueKind actual_;
};

class Value;
using Bytes = std::vector<std::uint8_t>;
using ValueList = std::vector<Value>;

// Text keys in insertion order. Small by design: lookups walk the entries.
class ValueMap {
 public:
  using Entry = std::pair<std::string, Value>;
  using const_iterator = std::vector<Entry>::const_iterator;

  ValueMap() = default;
  // A repeated key keeps its first position and its last value.
  ValueMap(std::initializer_list<Entry> entries);

  const Value* Find(std::string_view key) const;
  Value* Find(std::string_view key);
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // Throws std::out_of_range naming the key when absent.
  const Value& At(std::string_view key) const;
  // Replaces the value of a present key in place, otherwise appends.
  void Set(std::string key, Value value);
  bool Erase(std::string_view key);
  void clear();

  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;

  // Same keys with equal values in the same order.
  bool operator==(const ValueMap& other) const;

 private:
  std::vector<Entry> entries_;
};

namespace value_detail {

template <class T>
inline constexpr bool kIsCharType = std::is_same_v<T, char> || std::is_same_v<T, wchar_t> ||
                                    std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
                                    std::is_same_v<T, char32_t>;

// Any integer type other than bool and the character types.
template <class T>
concept PlainInteger = std::integral<T> && !std::is_same_v<T, bool> && !kIsCharType<T>;

// The fixed-width alternative an integer type is stored as.
template <class T>
using FixedInt = std::conditional_t<
    sizeof(T) == 1, std::conditional_t<std::is_signed_v<T>, std::int8_t, std::uint8_t>,
    std::conditional_t<
        sizeof(T) == 2, std::conditional_t<std::is_signed_v<T>, std::int16_t, std::uint16_t>,
        std::conditional_t<sizeof(T) == 4, std::conditional_t<std::is_signed_v<T>, std::int32_t, std::uint32_t>,
                           std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>>>>;

// True when every value of From is exactly a value of To.
template <class From, class To>
constexpr bool LosslessWidening() {
  if constexpr (std::is_same_v<From, bool> || std::is_same_v<To, bool>) {
    return false;
  } else if constexpr (std::is_integral_v<From> && std::is_integral_v<To>) {
    if constexpr (std::is_signed_v<From> && !std::is_signed_v<To>) return false;
    else if constexpr (!std::is_signed_v<From> && std::is_signed_v<To>) return sizeof(To) > sizeof(From);
    else return sizeof(To) >= sizeof(From);
  } else if constexpr (std::is_integral_v<From> && std::is_floating_point_v<To>) {
    return std::numeric_limits<From>::digits <= std::numeric_limits<To>::digits;
  } else if constexpr (std::is_floating_point_v<From> && std::is_floating_point_v<To>) {
    return sizeof(To) >= sizeof(From);
  } else {
    return false;
  }
}

template <class T, class Variant>
struct IndexOf;
template <class T, class... Ts>
struct IndexOf<T, std::variant<Ts...>> {
  static constexpr std::size_t Find() {
    constexpr bool matches[] = {std::is_same_v<T, Ts>...};
    for (std::size_t i = 0; i < sizeof...(Ts); ++i)
      if (matches[i]) return i;
    return sizeof...(Ts);
  }
  static constexpr std::size_t value = Find();
};

}  // namespace value_detail

class Value {
 public:
  using Storage = std::variant<std::monostate, bool, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                               std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double, std::string,
                               Bytes, Vector3, ValueList, ValueMap, EntityId, Handle>;

  // The kind a C++ type is stored as (only for the stored types themselves).
  template <class T>
  static constexpr bool kIsStored = value_detail::IndexOf<T, Storage>::value < std::variant_size_v<Storage>;
  template <class T>
    requires kIsStored<T>
  static constexpr ValueKind KindOf = static_cast<ValueKind>(value_detail::IndexOf<T, Storage>::value);

  Value() = default;
  Value(std::nullptr_t) {}
  // Only a real bool: pointers and numbers never turn into one.
  template <class B>
    requires std::same_as<B, bool>
  Value(B b) : data_(std::in_place_type<bool>, b) {}
  // `int` is int32, `unsigned` uint32, `long`/`long long` int64, and so on by width.
  template <value_detail::PlainInteger I>
  Value(I i) : data_(std::in_place_type<value_detail::FixedInt<I>>, static_cast<value_detail::FixedInt<I>>(i)) {}
  Value(float f) : data_(std::in_place_type<float>, f) {}
  Value(double d) : data_(std::in_place_type<double>, d) {}
  Value(const char* text) : data_(std::in_place_type<std::string>, text ? text : "") {}
  Value(std::string text) : data_(std::in_place_type<std::string>, std::move(text)) {}
  Value(std::string_view text) : data_(std::in_place_type<std::string>, text) {}
  Value(Bytes bytes) : data_(std::in_place_type<Bytes>, std::move(bytes)) {}
  Value(const Vector3& v) : data_(std::in_place_type<Vector3>, v) {}
  Value(ValueList list) : data_(std::in_place_type<ValueList>, std::move(list)) {}
  Value(ValueMap map) : data_(std::in_place_type<ValueMap>, std::move(map)) {}
  Value(EntityId entity) : data_(std::in_place_type<EntityId>, entity) {}
  Value(Handle object) : data_(std::in_place_type<Handle>, object) {}
  // Other pointers would silently become bools or addresses.
  template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char>)
  Value(T*) = delete;

  static Value ListOf(std::initializer_list<Value> items) { return Value(ValueList(items)); }
  static Value MapOf(std::initializer_list<ValueMap::Entry> entries) { return Value(ValueMap(entries)); }

  ValueKind kind() const { return static_cast<ValueKind>(data_.index()); }
  const char* kindName() const { return KindName(kind()); }
  bool IsNone() const { return kind() == ValueKind::None; }

  template <class T>
  bool Is() const {
    static_assert(kIsStored<T>, "not a kind of engine::Value");
    return std::holds_alternative<T>(data_);
  }

  // Exact read; throws ValueTypeError on any other kind.
  template <class T>
  const T& As() const {
    static_assert(kIsStored<T>, "not a kind of engine::Value");
    if (const T* p = std::get_if<T>(&data_)) return *p;
    throw ValueTypeError(KindOf<T>, kind());
  }
  template <class T>
  T& As() {
    static_assert(kIsStored<T>, "not a kind of engine::Value");
    if (T* p = std::get_if<T>(&data_)) return *p;
    throw ValueTypeError(KindOf<T>, kind());
  }

  // Lenient read: the value when it is a T, or a number that converts to T without loss for
  // every value of its kind (int16 to int32, uint8 to float, float to double, ...); else none.
  template <class T>
  std::optional<T> Get() const {
    static_assert(kIsStored<T>, "not a kind of engine::Value");
    if (const T* p = std::get_if<T>(&data_)) return *p;
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
      return std::visit(
          [](const auto& held) -> std::optional<T> {
            using H = std::decay_t<decltype(held)>;
            if constexpr (std::is_arithmetic_v<H> && value_detail::LosslessWidening<H, T>()) {
              return static_cast<T>(held);
            } else {
              return std::nullopt;
            }
          },
          data_);
    } else {
      return std::nullopt;
    }
  }

  // Exact reads of the common kinds.
  std::int32_t AsInt() const { return As<std::int32_t>(); }
  float AsFloat() const { return As<float>(); }
  const std::string& AsString() const { return As<std::string>(); }
  bool AsBool() const { return As<bool>(); }

  // Lists and maps. Each throws ValueTypeError when the value is of another kind.
  const ValueList& List() const { return As<ValueList>(); }
  ValueList& List() { return As<ValueList>(); }
  const ValueMap& Map() const { return As<ValueMap>(); }
  ValueMap& Map() { return As<ValueMap>(); }
  // List element; std::out_of_range past the end.
  const Value& operator[](std::size_t index) const;
  Value& operator[](std::size_t index);
  void Append(Value item) { List().push_back(std::move(item)); }
  const Value* Find(std::string_view key) const { return Map().Find(key); }
  Value* Find(std::string_view key) { return Map().Find(key); }
  // Map entry; std::out_of_range naming the key when absent.
  const Value& At(std::string_view key) const { return Map().At(key); }
  void Set(std::string key, Value value) { Map().Set(std::move(key), std::move(value)); }
  bool Contains(std::string_view key) const { return Map().Contains(key); }
  // Entries of a list or a map.
  std::size_t size() const;

  const Storage& storage() const { return data_; }

  // Same kind and equal value (floats compare as floats: NaN equals nothing).
  bool operator==(const Value& other) const;

  // Deterministic debug text: none, true, 42, 1.5, "text", bytes[01 ff], (1.0, 2.0, 3.0),
  // [1, 2], {"key": 1}, entity(7), object(3:1). Floats print in the shortest form that reads
  // back exactly, independent of the locale.
  std::string ToString() const;

 private:
  Storage data_;
};

// Defined here, where Value is complete.
inline void ValueMap::clear() { entries_.clear(); }
inline std::size_t ValueMap::size() const { return entries_.size(); }
inline bool ValueMap::empty() const { return entries_.empty(); }
inline ValueMap::const_iterator ValueMap::begin() const { return entries_.begin(); }
inline ValueMap::const_iterator ValueMap::end() const { return entries_.end(); }

// For test failure messages.
void PrintTo(const Value& value, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const Value& value);

}  // namespace engine
