/*
 * Passes the same object down a chain of commands, which stops where no next command is set.
 */
#include "library/abs_update_command.h"

namespace Zb::Commands {

void AbsUpdateCommand::OnExecuteEnd(Commander& commander, const std::any& obj) {
  if (nextCommand) nextCommand->Execute(commander, obj);
}

}  // namespace Zb::Commands
