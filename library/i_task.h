#pragma once
// Zb.Tasks.ITask: work that gives its coroutine.
#include "engine/coroutine.h"

namespace Zb::Tasks {

class ITask {
 public:
  virtual ~ITask() = default;
  virtual engine::Coroutine Process() = 0;
};

}  // namespace Zb::Tasks
