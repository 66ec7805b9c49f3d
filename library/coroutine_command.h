#pragma once
// Zb.Commands.CoroutineCommand: starts its coroutine on the commander and hands on at once; the
// next command does not wait for the coroutine. The coroutine can run only once.
#include "engine/coroutine.h"
#include "library/abs_command.h"

namespace Zb::Commands {

class CoroutineCommand : public AbsCommand {
 public:
  explicit CoroutineCommand(engine::Coroutine enumerator);
  void Execute(Commander& commander, const std::any& obj) override;

  engine::Coroutine enumerator;
};

}  // namespace Zb::Commands
