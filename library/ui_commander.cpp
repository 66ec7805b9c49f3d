/*
 * Starts UI commands on targets found by name in the object pool. The immediate overloads end in
 * the same two actions: bind the target and state handler to the command, then call its Execute.
 * The delayed ones wait in a coroutine and then take the immediate path. Sequences are checked in
 * full before any command is touched.
 */
#include "library/ui_commander.h"

#include <algorithm>

#include "core/dev.h"
#include "core/game_object_pool.h"
#include "library/abs_ui_command.h"

namespace {

// Replaces both fields on each start, so an empty handler also clears one left from an earlier
// run.
void Bind(AbsUICommand& command, engine::Ref<engine::GameObject> go, UICommander::OnState onState) {
  command.go = std::move(go);
  command.onState = std::move(onState);
}

}  // namespace

void UICommander::Execute(const std::string& gameObjectName) { Execute(gameObjectName, OnState{}); }

void UICommander::Execute(const std::string& gameObjectName, OnState onState) {
  auto go = GameObjectPool::Instance()->Find(gameObjectName);
  auto command = go ? go->GetComponent<AbsUICommand>() : engine::Ref<AbsUICommand>{};
  if (!command) {
    Dev::Log::E("UICommander: no command on \"" + gameObjectName + "\"; nothing started");
    return;
  }
  Bind(*command, go, std::move(onState));
  command->Execute(*this);
}

// Only the name is kept during the wait; the object is looked up when the delay is over.
void UICommander::Execute(const std::string& gameObjectName, float delay) {
  StartCoroutine(ExecuteC(gameObjectName, delay), "ExecuteC");
}

// The name is taken by value because a reference could dangle once the coroutine is suspended.
engine::Coroutine UICommander::ExecuteC(std::string gameObjectName, float delay) {
  co_yield engine::WaitForSeconds{delay};
  Execute(gameObjectName);
}

void UICommander::Execute(const std::string& gameObjectName, engine::Ref<AbsUICommand> command) {
  Execute(gameObjectName, std::move(command), OnState{});
}

void UICommander::Execute(const std::string& gameObjectName, engine::Ref<AbsUICommand> command, OnState onState) {
  Execute(GameObjectPool::Instance()->Find(gameObjectName), std::move(command), std::move(onState));
}

void UICommander::Execute(engine::Ref<engine::GameObject> go, engine::Ref<AbsUICommand> command, OnState onState) {
  // A name the pool does not know arrives here as an empty target and ends quietly, without a log
  // line.
  if (!go || !command) return;
  Bind(*command, go, std::move(onState));
  command->Execute(*this);
}

void UICommander::Execute(const std::vector<UICommandSeq>& seqs) {
  if (seqs.empty()) return;
  for (std::size_t i = 0; i < seqs.size(); ++i) {
    if (!seqs[i].command) {
      Dev::Log::E("UICommander: step " + std::to_string(i) + " of a sequence has no command; nothing started");
      return;
    }
    // Compares each command with all earlier ones: for A, B, A the third step (i = 2) matches j =
    // 0 and the sequence is refused.
    for (std::size_t j = 0; j < i; ++j)
      if (seqs[j].command == seqs[i].command) {
        Dev::Log::E("UICommander: a sequence names the command on \"" + seqs[i].command->gameObject().name() +
                    "\" twice and would loop; nothing started");
        return;
      }
  }
  auto pool = GameObjectPool::Instance();
  // Every step is bound and linked before the first runs, since a command may finish inside
  // Execute and start the next at once.
  for (std::size_t i = 0; i < seqs.size(); ++i) {
    const UICommandSeq& step = seqs[i];
    Bind(*step.command, pool->Find(step.gameObjectName), step.onState);
    if (i + 1 < seqs.size()) step.command->nextCommand = seqs[i + 1].command;
  }
  seqs.front().command->Execute(*this);
}

void UICommander::Execute(const std::string& gameObjectName, engine::Ref<AbsUICommand> command, float delay) {
  StartCoroutine(ExecuteC(gameObjectName, std::move(command), delay), "ExecuteC");
}

engine::Coroutine UICommander::ExecuteC(std::string gameObjectName, engine::Ref<AbsUICommand> command, float delay) {
  co_yield engine::WaitForSeconds{delay};
  Execute(gameObjectName, command);
}
