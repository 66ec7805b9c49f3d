#pragma once
// AbsUICommand: one step of interface work on a target object, told of its start and end through
// a state handler and chained to the next command of a sequence. A concrete command overrides
// Execute and calls OnExecuteEnd when it has ended.
#include "engine/component.h"
#include "engine/coroutine.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "library/ui_commander.h"

class AbsUICommand : public engine::Component {
 public:
  engine::Ref<AbsUICommand> nextCommand;  // set by a sequence
  engine::Ref<engine::GameObject> go;     // set by the commander before each start
  UICommander::OnState onState;           // set by the commander before each start

  virtual void Execute(UICommander& commander) { (void)commander; }
  // Starts the next command, when there is one.
  virtual void OnExecuteEnd(UICommander& commander);
  // Calls the handler with the state, when one is given.
  virtual void OnState(const UICommander::OnState& handler, UICommandState state);
  // A delayed step that calls the handler with the state `delay` seconds after it is started.
  virtual engine::Coroutine OnStateDelay(UICommander::OnState handler, UICommandState state, float delay);
};

// A command that plays a tween; `style` and `duration` are set on the scene object.
class AbsUITweenCommand : public AbsUICommand {
 public:
  enum class TweenStyle { Once = 0, Loop = 1, PingPong = 2 };
  TweenStyle style = TweenStyle::Once;
  float duration = 0.f;
};
