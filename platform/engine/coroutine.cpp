/*
 * Advances a coroutine together with the chain of coroutines it awaits: the innermost one runs
 * first, and a parent resumes only when its child has finished or thrown.
 */
#include "engine/coroutine.h"

namespace engine {

bool Coroutine::MoveNext() {
  if (!h_ || h_.done()) return false;
  auto& p = h_.promise();
  for (;;) {
    if (p.child) {
      bool more = false;
      try {
        more = p.child->MoveNext();
      } catch (...) {
        // Kept for await_resume, which rethrows it inside the parent's body once h_ is resumed
        // below.
        p.child_error = std::current_exception();
      }
      if (more) return true;
      p.child.reset();
    }
    h_.resume();
    if (p.error) {
      auto e = p.error;
      p.error = nullptr;
      std::rethrow_exception(e);
    }
    if (h_.done()) return false;
    if (!p.child) return true;
    // A co_await of another coroutine starts it at once.
  }
}

const YieldInstruction& Coroutine::Current() const {
  static const YieldInstruction kNone = NextFrame{};
  if (!h_) return kNone;
  const auto& p = h_.promise();
  if (p.child) return p.child->Current();
  return p.current;
}

}  // namespace engine
