#pragma once
// Zb.FSM.CrFSMState: a state of the coroutine state machine. Entering, leaving, pausing and
// resuming are coroutines made by the subclass; each sits in a slot that the machine runs and
// re-arms (fills with a fresh coroutine) after every run, so each phase starts from its beginning
// the next time. Slots are shared: a slot re-armed while its coroutine is being stepped keeps the
// running one alive until the step returns.
#include <any>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/coroutine.h"

namespace Zb::FSM {

template <class TTarget, class TEnum>
class CrFSMMachine;

template <class TTarget, class TEnum>
class CrFSMState {
 public:
  using Machine = CrFSMMachine<TTarget, TEnum>;
  using Slot = std::shared_ptr<engine::Coroutine>;

  CrFSMState(TTarget target, TEnum key, Machine* machine) { CrFSMState::Init(std::move(target), key, machine); }
  virtual ~CrFSMState() = default;
  CrFSMState(const CrFSMState&) = delete;
  CrFSMState& operator=(const CrFSMState&) = delete;

  // Reading a slot fills an empty one; writing (always none) re-arms it.
  virtual Slot EnterCr() { return Fill(enter, &CrFSMState::Enter); }
  virtual void EnterCr(std::nullptr_t) { enter = Make(&CrFSMState::Enter); }
  virtual Slot ExitCr() { return Fill(exit, &CrFSMState::Exit); }
  virtual void ExitCr(std::nullptr_t) { exit = Make(&CrFSMState::Exit); }
  virtual Slot PauseCr() { return Fill(pause, &CrFSMState::Pause); }
  virtual void PauseCr(std::nullptr_t) { pause = Make(&CrFSMState::Pause); }
  virtual Slot ContinueCr() { return Fill(continu, &CrFSMState::Continue); }
  virtual void ContinueCr(std::nullptr_t) { continu = Make(&CrFSMState::Continue); }

  // Re-arms all four slots.
  virtual void Reset() {
    EnterCr(nullptr);
    ExitCr(nullptr);
    PauseCr(nullptr);
    ContinueCr(nullptr);
  }
  virtual void SetMessage(std::vector<std::any> message) { messageParams = std::move(message); }
  // The state's per-frame work while it is current and nothing is changing.
  virtual void Update() = 0;

  Machine* machine = nullptr;
  TTarget target{};
  TEnum enumValue{};
  // The state current when this one was entered by a change.
  std::weak_ptr<CrFSMState> previous;
  // The state this one last made way for, by a change or an interrupt.
  std::weak_ptr<CrFSMState> next;
  std::vector<std::any> messageParams;

 protected:
  virtual void Init(TTarget target_, TEnum key, Machine* machine_) {
    if constexpr (!std::is_enum_v<TEnum>) {
      throw std::invalid_argument("TEnum must be an enumerated type");
    } else {
      machine = machine_;
      target = std::move(target_);
      enumValue = key;
    }
  }

  // Each call gives a fresh coroutine of its phase.
  virtual engine::Coroutine Enter() = 0;
  virtual engine::Coroutine Exit() = 0;
  virtual engine::Coroutine Pause() = 0;
  virtual engine::Coroutine Continue() = 0;

  Slot enter, exit, pause, continu;

 private:
  Slot Make(engine::Coroutine (CrFSMState::*phase)()) { return std::make_shared<engine::Coroutine>((this->*phase)()); }
  Slot Fill(Slot& slot, engine::Coroutine (CrFSMState::*phase)()) {
    if (!slot) slot = Make(phase);
    return slot;
  }
};

}  // namespace Zb::FSM
