#pragma once
// VantleDictionary<Key, Value>: a dictionary kept as two lists, parallel by index, so that a scene
// can store it. Lookups are linear.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

template <class Key, class Value>
class VantleDictionary {
 public:
  // Appends the pair unless the key is present (the old value stays).
  void Add(const Key& key, const Value& value) {
    if (IndexOf(key) != npos) return;
    keys.push_back(key);
    values.push_back(value);
  }
  void Remove(const Key& key) {
    const std::size_t i = IndexOf(key);
    if (i == npos) return;
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < values.size()) values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Lists of unequal length (a damaged stored copy) are emptied, both, and the lookup fails.
  bool TryGetValue(const Key& key, Value& value) {
    if (keys.size() != values.size()) {
      keys.clear();
      values.clear();
      value = Value{};
      return false;
    }
    const std::size_t i = IndexOf(key);
    if (i == npos) {
      value = Value{};
      return false;
    }
    value = values[i];
    return true;
  }
  // Replaces the value of a present key; an absent key is not added.
  void ChangeValue(const Key& key, const Value& value) {
    const std::size_t i = IndexOf(key);
    if (i != npos && i < values.size()) values[i] = value;
  }

 protected:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t IndexOf(const Key& key) const {
    auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? npos : static_cast<std::size_t>(std::distance(keys.begin(), it));
  }

  std::vector<Key> keys;
  std::vector<Value> values;
};
