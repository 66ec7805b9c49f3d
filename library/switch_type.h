#pragma once
// Zb.Qn.SwitchType: a switch on the run-time type of a value. The first Case whose type the value
// has runs and ends the switch; Default runs when no case ran (and does not end it). A none value
// matches no case. A missing action fails with std::invalid_argument naming "action".
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace Zb::Qn {

class SwitchType {
 public:
  template <class TSource>
  class Switch {
   public:
    explicit Switch(TSource* v) : value(v) {}

    template <class TTarget>
      requires std::is_base_of_v<TSource, TTarget>
    Switch& Case(const std::function<void(TTarget&)>& action) {
      if (!action) throw std::invalid_argument("action: a case needs an action");
      if (!handled && value)
        if (auto* target = dynamic_cast<TTarget*>(value)) {
          action(*target);
          handled = true;
        }
      return *this;
    }
    template <class TTarget>
      requires std::is_base_of_v<TSource, TTarget>
    Switch& Case(const std::function<void()>& action) {
      if (!action) throw std::invalid_argument("action: a case needs an action");
      return Case<TTarget>(std::function<void(TTarget&)>([&action](TTarget&) { action(); }));
    }
    // Called with the value (nullptr for none).
    Switch& Default(const std::function<void(TSource*)>& action) {
      if (!action) throw std::invalid_argument("action: a default needs an action");
      if (!handled) action(value);
      return *this;
    }
    Switch& Default(const std::function<void()>& action) {
      if (!action) throw std::invalid_argument("action: a default needs an action");
      if (!handled) action();
      return *this;
    }

    TSource* value;
    bool handled = false;
  };

  // TSource should be polymorphic for cases of derived types.
  template <class TSource>
  static Switch<TSource> On(TSource* value) {
    return Switch<TSource>(value);
  }
};

}  // namespace Zb::Qn
