#pragma once
// Zb.Qn.ListExtensions.
#include <functional>
#include <vector>

namespace Zb::Qn {

class ListExtensions {
 public:
  // The first element, in list order, for which the predicate holds; nullptr when none does.
  template <class T, class P>
  static T* FindOne(std::vector<T>& list, P&& predicate) {
    for (T& item : list)
      if (predicate(static_cast<const T&>(item))) return &item;
    return nullptr;
  }
  template <class T, class P>
  static const T* FindOne(const std::vector<T>& list, P&& predicate) {
    for (const T& item : list)
      if (predicate(item)) return &item;
    return nullptr;
  }
};

}  // namespace Zb::Qn
