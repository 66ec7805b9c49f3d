#pragma once
// UICommander: finds UI commands' targets by name in the scene-object pool, binds each command to
// its target and state handler, and starts it at once, after a delay or as a sequence in which
// each command starts the next when it ends. Holds no state of its own.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/singleton_script.h"
#include "engine/coroutine.h"
#include "engine/game_object.h"
#include "engine/ref.h"

class AbsUICommand;

enum class UICommandState { OnStart = 0, OnFinished = 1 };
using UICommandOnState = std::function<void(UICommandState)>;

// One step of a sequence: the command, its target's name in the pool and its state handler.
struct UICommandSeq {
  UICommandSeq(std::string gameObjectName, engine::Ref<AbsUICommand> command, UICommandOnState onState = {})
      : gameObjectName(std::move(gameObjectName)), command(std::move(command)), onState(std::move(onState)) {}

  std::string gameObjectName;
  engine::Ref<AbsUICommand> command;
  UICommandOnState onState;
};

class UICommander : public Zb::Qn::SingletonScript<UICommander> {
 public:
  using OnState = UICommandOnState;

  // The command on the pooled object of that name, bound to its own object.
  virtual void Execute(const std::string& gameObjectName);
  virtual void Execute(const std::string& gameObjectName, OnState onState);
  // The same `delay` seconds from now, while the commander lives.
  virtual void Execute(const std::string& gameObjectName, float delay);
  virtual engine::Coroutine ExecuteC(std::string gameObjectName, float delay);
  // `command` bound to the pooled object of that name (nothing when there is none).
  virtual void Execute(const std::string& gameObjectName, engine::Ref<AbsUICommand> command);
  virtual void Execute(const std::string& gameObjectName, engine::Ref<AbsUICommand> command, OnState onState);
  virtual void Execute(engine::Ref<engine::GameObject> go, engine::Ref<AbsUICommand> command, OnState onState);
  // Links each step's command to the next one's and starts the first, also when its target was
  // not found; the last keeps the next command it had. A sequence naming one command twice would
  // loop: it is refused (logged), as is one with a step without a command.
  virtual void Execute(const std::vector<UICommandSeq>& seqs);
  virtual void Execute(const std::string& gameObjectName, engine::Ref<AbsUICommand> command, float delay);
  virtual engine::Coroutine ExecuteC(std::string gameObjectName, engine::Ref<AbsUICommand> command, float delay);
};
