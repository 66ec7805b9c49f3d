#pragma once
// Zb.UI.IUISelector<T>: a cursor over a list of items that wraps at both ends.
#include <optional>
#include <vector>

namespace Zb::UI {

template <class T>
class IUISelector {
 public:
  virtual ~IUISelector() = default;
  virtual std::optional<T> GetItem(int index) const = 0;
  virtual std::optional<T> Current() = 0;
  virtual std::optional<T> Next() = 0;
  virtual std::optional<T> Last() = 0;
  virtual std::optional<T> Goto(int index) = 0;
  virtual const std::optional<std::vector<T>>& Items() const = 0;
  virtual void Items(std::optional<std::vector<T>> value) = 0;
  virtual int CurrentIndex() const = 0;
  virtual void CurrentIndex(int value) = 0;
};

}  // namespace Zb::UI
