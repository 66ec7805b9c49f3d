#pragma once
// zB.Net.DictionaryAndList: a first-in-first-out queue whose entries can also be found and
// removed by key. Values are compared with `Eq`.
#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace zB::Net {

template <class TKey, class TValue, class Eq = std::equal_to<TValue>>
class DictionaryAndList {
 public:
  bool TryGetValue(const TKey& key, TValue& value) const {
    auto it = dict.find(key);
    if (it == dict.end()) return false;
    value = it->second;
    return true;
  }

  // Nothing when an equal value is queued already; an existing key is an invalid argument.
  void Add(const TKey& key, const TValue& value) {
    for (const auto& v : list)
      if (Eq{}(v, value)) return;
    if (dict.count(key)) throw std::invalid_argument("An item with the same key has already been added.");
    dict.emplace(key, value);
    list.push_back(value);
  }

  // No duplicate test for the value; an existing key is an invalid argument.
  void Insert(std::size_t index, const TKey& key, const TValue& value) {
    if (index > list.size()) throw std::out_of_range("Index must be within the bounds of the List.");
    if (dict.count(key)) throw std::invalid_argument("An item with the same key has already been added.");
    dict.emplace(key, value);
    list.insert(std::next(list.begin(), static_cast<std::ptrdiff_t>(index)), value);
  }

  void Remove(const TKey& key) {
    auto it = dict.find(key);
    if (it == dict.end()) return;
    for (auto l = list.begin(); l != list.end(); ++l) {
      if (Eq{}(*l, it->second)) {
        list.erase(l);
        break;
      }
    }
    dict.erase(it);
  }

  // Takes the front of the queue; none when empty.
  std::optional<TValue> Next() {
    if (list.empty()) return std::nullopt;
    TValue value = list.front();
    list.pop_front();
    for (auto it = dict.begin(); it != dict.end(); ++it) {
      if (Eq{}(it->second, value)) {
        dict.erase(it);
        break;
      }
    }
    return value;
  }

  std::size_t Count() const { return list.size(); }

  std::unordered_map<TKey, TValue> dict;
  std::list<TValue> list;
};

}  // namespace zB::Net
