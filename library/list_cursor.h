#pragma once
// Zb.UI.ListCursor<T>: the wrapping cursor shared by the list adapter and the list selector. A
// write past the end goes to the first item, one below zero to the last (no modulo); with no
// items a negative write stores -1.
#include <optional>
#include <utility>
#include <vector>

#include "library/i_ui_selector.h"

namespace Zb::UI {

template <class T>
class ListCursor : public IUISelector<T> {
 public:
  std::optional<std::vector<T>> items;  // none or a list
  int currentIndex = 0;

  int GetItemCount() const { return items ? static_cast<int>(items->size()) : 0; }

  // None for a negative index, no list or an index past the end.
  std::optional<T> GetItem(int index) const override {
    if (index < 0 || index >= GetItemCount()) return std::nullopt;
    return (*items)[static_cast<std::size_t>(index)];
  }
  int CurrentIndex() const override { return currentIndex; }
  void CurrentIndex(int value) override {
    const int count = GetItemCount();
    if (value >= count) value = 0;
    else if (value < 0) value = count - 1;
    currentIndex = value;
  }
  std::optional<T> Current() override { return GetItem(CurrentIndex()); }
  std::optional<T> Next() override {
    CurrentIndex(CurrentIndex() + 1);
    return Current();
  }
  std::optional<T> Last() override {
    CurrentIndex(CurrentIndex() - 1);
    return Current();
  }
  std::optional<T> Goto(int index) override {
    CurrentIndex(index);
    return Current();
  }
  // The cursor keeps its value when the items change.
  const std::optional<std::vector<T>>& Items() const override { return items; }
  void Items(std::optional<std::vector<T>> value) override { items = std::move(value); }
};

}  // namespace Zb::UI
