#pragma once
// AbsOrderVantleBehaviour: a scene component whose lifecycle work is called by the
// OrderVantleBehaviourManager, in the order of the manager's list, instead of by the engine.
#include "engine/component.h"

class AbsOrderVantleBehaviour : public engine::Component {
 public:
  virtual void OrderAwake() = 0;
  virtual void OrderStart() = 0;
  virtual void OrderUpdate() = 0;
  virtual void OrderLateUpdate() = 0;
  virtual void OrderOnDestroy() = 0;
};
