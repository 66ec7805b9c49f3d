#pragma once
// Zb.Commands.AbsResultCommand<T>: a command that gives a result; never chained.
#include <any>

namespace Zb::Commands {

class Commander;

template <class T>
class AbsResultCommand {
 public:
  virtual ~AbsResultCommand() = default;
  virtual T Execute(Commander& commander, const std::any& obj) = 0;
};

}  // namespace Zb::Commands
