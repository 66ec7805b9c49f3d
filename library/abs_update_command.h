#pragma once
// Zb.Commands.AbsUpdateCommand: a command that is a scene component, one per type, kept on a
// child object of the commander named after the type and reused by every execution; it may do
// per-frame work of its own between executions.
#include <any>
#include <memory>

#include "engine/component.h"
#include "library/abs_command.h"

namespace Zb::Commands {

class AbsUpdateCommand : public engine::Component {
 public:
  virtual void Execute(Commander& commander, const std::any& obj) = 0;
  // Runs the next command at once, as AbsCommand's does.
  void OnExecuteEnd(Commander& commander, const std::any& obj);

  std::shared_ptr<AbsCommand> nextCommand;
};

}  // namespace Zb::Commands
