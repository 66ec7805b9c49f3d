/*
 * Keeps a list of task handlers and hands submitted tasks to them, falling back to a coroutine
 * when none accepts.
 */
#include "library/task_manager.h"

#include <algorithm>

#include "library/handler.h"

namespace Zb::Tasks {

void TaskManager::Register(ITaskHandler* taskHandler) {
  if (!taskHandler) return;
  if (std::find(taskHandlers.begin(), taskHandlers.end(), taskHandler) == taskHandlers.end())
    taskHandlers.push_back(taskHandler);
}

void TaskManager::Unregister(ITaskHandler* taskHandler) {
  auto it = std::find(taskHandlers.begin(), taskHandlers.end(), taskHandler);
  if (it != taskHandlers.end()) taskHandlers.erase(it);
}

void TaskManager::Submit(ITask* task) {
  if (!task) return;
  bool taken = false;
  // A copy, so handlers may register or unregister during Handle without disturbing the loop. A
  // handler removed meanwhile is still called, so it must stay alive until Submit returns.
  const std::vector<ITaskHandler*> handlers = taskHandlers;
  for (ITaskHandler* h : handlers)
    if (h && h->Handle(task)) taken = true;
  if (!taken) Handler::Instance()->StartCoroutineWrapper(task->Process());
}

}  // namespace Zb::Tasks
