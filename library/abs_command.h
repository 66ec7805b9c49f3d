#pragma once
// Zb.Commands.AbsCommand: a command the Commander executes. A command calls OnExecuteEnd when its
// work is done, which runs the next command of its chain at once, in that call.
#include <any>
#include <memory>

namespace Zb::Commands {

class Commander;

class AbsCommand {
 public:
  virtual ~AbsCommand() = default;
  virtual void Execute(Commander& commander, const std::any& obj) = 0;
  virtual void OnExecuteEnd(Commander& commander, const std::any& obj);

  std::shared_ptr<AbsCommand> nextCommand;
};

}  // namespace Zb::Commands
