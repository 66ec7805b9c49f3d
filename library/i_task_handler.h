#pragma once
// Zb.Tasks.ITaskHandler: takes a submitted task (true) or lets it pass.
#include "library/i_task.h"

namespace Zb::Tasks {

class ITaskHandler {
 public:
  virtual ~ITaskHandler() = default;
  virtual bool Handle(ITask* task) = 0;
};

}  // namespace Zb::Tasks
