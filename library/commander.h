#pragma once
// Zb.Commands.Commander: the scene-component singleton ("_Commander") that executes commands at
// once, after a delay, with an argument, as a chain, or as per-type update commands. Only the
// commands it starts itself (and so the first of a queue) run under its guard, which logs an error
// with Dev.Log.E; chained, result and update commands let errors reach the caller. Its coroutines
// end with its object.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "core/singleton_script.h"
#include "engine/coroutine.h"
#include "engine/game_object.h"
#include "engine/type_registry.h"
#include "library/abs_command.h"
#include "library/abs_result_command.h"
#include "library/abs_update_command.h"

namespace Zb::Commands {

class Commander : public Zb::Qn::SingletonScript<Commander> {
 public:
  virtual void Execute(std::shared_ptr<AbsCommand> command);
  // After `delay` seconds of game time, with no obj.
  virtual void Execute(std::shared_ptr<AbsCommand> command, float delay);
  // At once: the first step of the commander's coroutine executes it, then the coroutine waits a
  // frame and ends.
  virtual void Execute(std::shared_ptr<AbsCommand> command, std::any obj);

  template <class T>
  T Execute(AbsResultCommand<T>& command) {
    return command.Execute(*this, std::any{});
  }
  template <class T>
  T Execute(AbsResultCommand<T>& command, const std::any& obj) {
    return command.Execute(*this, obj);
  }

  // The update command of that type (its child object and component made when missing), executed
  // directly; a type that is not an update command still gets its object and component and
  // executes nothing.
  virtual void Execute(const engine::TypeInfo& updateCommandType);
  virtual void Execute(const engine::TypeInfo& updateCommandType, const std::any& obj);
  template <class T>
    requires std::derived_from<T, engine::Component>
  void Execute() {
    Execute(engine::TypeRegistry::Get<T>());
  }
  template <class T>
    requires std::derived_from<T, engine::Component>
  void Execute(const std::any& obj) {
    Execute(engine::TypeRegistry::Get<T>(), obj);
  }

  // Links each command to the one after it (the last keeps its link) and executes the first.
  virtual void ExecuteCommandQueue(const std::vector<std::shared_ptr<AbsCommand>>& commands);
  virtual void ExecuteCommandQueue(const std::any& obj, const std::vector<std::shared_ptr<AbsCommand>>& commands);

  // The child named after T (without namespace), made as an empty child when missing.
  template <class T>
  engine::Ref<engine::GameObject> GetGameObject() {
    return ChildNamed(ShortTypeName(typeid(T)));
  }

  engine::Ref<AbsUpdateCommand> FindOrNewUpdateCommand(const engine::TypeInfo& type);

 private:
  static std::string ShortTypeName(const std::type_info& type);
  engine::Ref<engine::GameObject> ChildNamed(const std::string& name);
  engine::Coroutine Run(std::shared_ptr<AbsCommand> command, std::any obj);
  engine::Coroutine RunLater(std::shared_ptr<AbsCommand> command, float delay);
  void Guarded(AbsCommand& command, const std::any& obj);
};

}  // namespace Zb::Commands
