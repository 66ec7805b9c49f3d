/*
 * Steps the wrapped coroutine by hand from a second one on the Handler and yields its instructions
 * onward, so its waits still apply. The shared state lets flags set on any copy reach the wrapper
 * between steps.
 */
#include "library/coroutine_task.h"

#include <utility>

#include "library/handler.h"

CoroutineTask::CoroutineTask(engine::Coroutine coroutine, bool autoStart) : state_(std::make_shared<State>()) {
  state_->coroutine = std::move(coroutine);
  if (autoStart) Start();
}

void CoroutineTask::Start() {
  if (state_->running) return;
  state_->running = true;
  Handler::Instance()->StartCoroutine(Wrapper(state_));
}

void CoroutineTask::Stop() {
  state_->stopped = true;
  state_->running = false;
}

void CoroutineTask::Pause() { state_->paused = true; }
void CoroutineTask::Unpause() { state_->paused = false; }
bool CoroutineTask::Running() const { return state_->running; }
bool CoroutineTask::Paused() const { return state_->paused; }
bool CoroutineTask::Stopped() const { return state_->stopped; }
Zb::Event<bool>& CoroutineTask::Finished() { return state_->Finished; }

engine::Coroutine CoroutineTask::Wrapper(std::shared_ptr<State> s) {
  // Gives the caller time to subscribe to Finished even when the constructor started the task.
  co_yield nullptr;
  while (s->running) {
    if (s->paused) {
      co_yield nullptr;
    } else if (s->coroutine.valid() && s->coroutine.MoveNext()) {
      engine::YieldInstruction step = s->coroutine.Current();
      co_yield std::move(step);
    } else {
      // A natural end leaves stopped false, so Finished then reports false.
      s->running = false;
    }
  }
  s->Finished(s->stopped);
}
