#pragma once
// Zb.Tasks.TaskManager: offers each submitted task to every registered handler, in registration
// order (all are asked); a task none of them took runs as a CoroutineTask on the persistent
// Handler, from the frame after submission. Handlers are not owned.
#include <vector>

#include "core/singleton.h"
#include "library/i_task.h"
#include "library/i_task_handler.h"

namespace Zb::Tasks {

class TaskManager : public Zb::Qn::Singleton<TaskManager> {
 public:
  void Register(ITaskHandler* taskHandler);
  void Unregister(ITaskHandler* taskHandler);
  // A missing task is ignored.
  void Submit(ITask* task);

  const std::vector<ITaskHandler*>& TaskHandlers() const { return taskHandlers; }

 private:
  std::vector<ITaskHandler*> taskHandlers;
};

}  // namespace Zb::Tasks
