#pragma once
// CoroutineTask: one coroutine run on the persistent Handler, that can be paused, resumed and
// stopped and reports its end once through Finished (true when it ended through Stop). The
// wrapped coroutine is first advanced in the frame after Start. Copies share one task; a task
// keeps running when every copy is gone.
#include <memory>

#include "engine/coroutine.h"
#include "library/event.h"

class CoroutineTask {
 public:
  explicit CoroutineTask(engine::Coroutine coroutine, bool autoStart = true);

  // Does nothing while running.
  void Start();
  // The wrapper notices at its next resumption (a paused task too).
  void Stop();
  void Pause();
  void Unpause();

  bool Running() const;
  bool Paused() const;
  bool Stopped() const;
  Zb::Event<bool>& Finished();

 private:
  struct State {
    engine::Coroutine coroutine;
    bool running = false;
    bool paused = false;
    bool stopped = false;
    Zb::Event<bool> Finished;
  };
  static engine::Coroutine Wrapper(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};
