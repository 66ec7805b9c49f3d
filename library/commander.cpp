/*
 * Turns each kind of request into a call of the command's own Execute with this commander as
 * argument. Plain and delayed commands get there through a coroutine and Guarded, update commands
 * directly through a component on a named child. A queue is only linked here; after the first
 * command, the commands pass control along themselves through nextCommand.
 */
#include "library/commander.h"

#include <exception>
#include <utility>

#include "core/component_helper.h"
#include "core/dev.h"
#include "engine/transform.h"

namespace Zb::Commands {

void Commander::Execute(std::shared_ptr<AbsCommand> command) { Execute(std::move(command), std::any{}); }

void Commander::Execute(std::shared_ptr<AbsCommand> command, std::any obj) {
  StartCoroutine(Run(std::move(command), std::move(obj)));
}

void Commander::Execute(std::shared_ptr<AbsCommand> command, float delay) {
  StartCoroutine(RunLater(std::move(command), delay));
}

void Commander::Execute(const engine::TypeInfo& updateCommandType) { Execute(updateCommandType, std::any{}); }

void Commander::Execute(const engine::TypeInfo& updateCommandType, const std::any& obj) {
  if (auto command = FindOrNewUpdateCommand(updateCommandType)) command->Execute(*this, obj);
}

void Commander::ExecuteCommandQueue(const std::vector<std::shared_ptr<AbsCommand>>& commands) {
  ExecuteCommandQueue(std::any{}, commands);
}

void Commander::ExecuteCommandQueue(const std::any& obj, const std::vector<std::shared_ptr<AbsCommand>>& commands) {
  // Writing i + 1 keeps an empty list from wrapping size() - 1. A null entry cuts the chain: in
  // {a, null, c}, a links to null and nothing links to c.
  for (std::size_t i = 0; i + 1 < commands.size(); ++i)
    if (commands[i]) commands[i]->nextCommand = commands[i + 1];
  if (!commands.empty()) Execute(commands.front(), obj);
}

engine::Ref<AbsUpdateCommand> Commander::FindOrNewUpdateCommand(const engine::TypeInfo& type) {
  auto go = ChildNamed(type.short_name);
  // The cast gives an empty ref for a component of another kind, which Execute then skips.
  return Zb::Components::ComponentHelper::Get(go, type).As<AbsUpdateCommand>();
}

std::string Commander::ShortTypeName(const std::type_info& type) {
  const std::string full = engine::DottedTypeName(type);
  // The search runs backwards from the first '<', so dots in template arguments don't count:
  // "A.B<C.D>" gives "B<C.D>". Without a '<' it covers the whole name.
  const auto dot = full.rfind('.', full.find('<'));
  return dot == std::string::npos ? full : full.substr(dot + 1);
}

engine::Ref<engine::GameObject> Commander::ChildNamed(const std::string& name) {
  for (engine::Transform* child : transform().children())
    if (child->gameObject().name() == name) return engine::Ref<engine::GameObject>(&child->gameObject());
  return engine::GameObject::Create(name, &transform());
}

void Commander::Guarded(AbsCommand& command, const std::any& obj) {
  try {
    command.Execute(*this, obj);
  } catch (const std::exception& e) {
    Dev::Log::E(e);
  } catch (...) {
    Dev::Log::E("Commander: a command failed with an unknown error");
  }
}

engine::Coroutine Commander::Run(std::shared_ptr<AbsCommand> command, std::any obj) {
  if (command) Guarded(*command, obj);
  else Dev::Log::E("Commander.Execute: no command to execute");
  co_yield nullptr;
}

engine::Coroutine Commander::RunLater(std::shared_ptr<AbsCommand> command, float delay) {
  co_yield engine::WaitForSeconds{delay};
  // A null command is reported only after the delay.
  if (command) Guarded(*command, std::any{});
  else Dev::Log::E("Commander.Execute: no command to execute");
}

}  // namespace Zb::Commands
