/*
 * Moves the stored coroutine out to the commander, whose first step runs before the same obj goes
 * down the chain.
 */
#include "library/coroutine_command.h"

#include <utility>

#include "library/commander.h"

namespace Zb::Commands {

CoroutineCommand::CoroutineCommand(engine::Coroutine e) : enumerator(std::move(e)) {}

void CoroutineCommand::Execute(Commander& commander, const std::any& obj) {
  commander.StartCoroutine(std::move(enumerator));
  OnExecuteEnd(commander, obj);
}

}  // namespace Zb::Commands
