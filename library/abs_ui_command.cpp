/*
 * Hands a command sequence on and reports states, doing nothing where no next command or handler
 * is set.
 */
#include "library/abs_ui_command.h"

void AbsUICommand::OnExecuteEnd(UICommander& commander) {
  if (nextCommand) nextCommand->Execute(commander);
}

void AbsUICommand::OnState(const UICommander::OnState& handler, UICommandState state) {
  if (handler) handler(state);
}

// The handler is taken by value because the coroutine runs on after the call has returned.
engine::Coroutine AbsUICommand::OnStateDelay(UICommander::OnState handler, UICommandState state, float delay) {
  co_yield engine::WaitForSeconds{delay};
  if (handler) handler(state);
}
