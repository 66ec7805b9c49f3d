/*
 * Passes the finished command's obj on; a null nextCommand ends the chain.
 */
#include "library/abs_command.h"

namespace Zb::Commands {

void AbsCommand::OnExecuteEnd(Commander& commander, const std::any& obj) {
  if (nextCommand) nextCommand->Execute(commander, obj);
}

}  // namespace Zb::Commands
