#pragma once
// Zb.FSM.CrFSMMachine: a finite state machine whose states act through coroutines. Requests
// (ChangeState, InterruptState) only queue and re-arm; one main-loop coroutine, started by the
// owner on a scene component, carries them out in order:
//   1. stop when `running` is false;
//   2. interrupt (when one waits or runs): pause the changing or current state, run the
//      interrupt's enter then exit, continue the paused state; the interrupt never becomes current;
//   3. change (when one waits or runs and no interrupt does): exit the current state, then make
//      the incoming state current and run its enter;
//   4. Update of the current state when nothing is queued or in progress;
//   5. wait a frame.
// Each slot runs one step at a time under its step's guard; its yields are passed on unchanged.
// A change whose exit or enter is cut short by an interrupt request is given up (its slot is
// re-armed): an interrupt always wins, and the change must be requested again. When the cut came
// in the enter, the incoming state is already current.
//
// A subclass sets its states up in its own Init, which calls the base's first; as a base
// constructor cannot reach an override, the subclass's constructor calls Init itself.
#include <algorithm>
#include <any>
#include <deque>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/coroutine.h"
#include "library/cr_fsm_state.h"

namespace Zb::FSM {

template <class TTarget, class TEnum>
class CrFSMMachine {
 public:
  using State = CrFSMState<TTarget, TEnum>;
  using StatePtr = std::shared_ptr<State>;

  CrFSMMachine() { Construct(); }
  explicit CrFSMMachine(TTarget target_) {
    Construct();
    target = std::move(target_);
  }
  virtual ~CrFSMMachine() = default;
  CrFSMMachine(const CrFSMMachine&) = delete;
  CrFSMMachine& operator=(const CrFSMMachine&) = delete;

  virtual StatePtr Current() const { return currentState; }
  virtual void Current(StatePtr state) { currentState = std::move(state); }
  // The current (last) state's key, or the enumeration's zero value.
  virtual TEnum CurrentEnum() const { return currentState ? currentState->enumValue : TEnum{}; }
  virtual StatePtr Last() const { return lastState; }
  virtual void Last(StatePtr state) { lastState = std::move(state); }
  virtual TEnum LastEnum() const { return lastState ? lastState->enumValue : TEnum{}; }

  virtual void AddState(const std::vector<StatePtr>& array) {
    for (const auto& s : array) AddState(s);
  }
  // Appends the state unless that same object is listed.
  virtual void AddState(StatePtr state) {
    if (std::find(states.begin(), states.end(), state) == states.end()) states.push_back(std::move(state));
  }
  virtual void RemoveState(TEnum key) {
    if (auto s = FindState(key)) RemoveState(s);
  }
  // Takes the state off the list only: the current state and the queues keep it.
  virtual void RemoveState(const StatePtr& state) {
    auto it = std::find(states.begin(), states.end(), state);
    if (it != states.end()) states.erase(it);
  }
  virtual StatePtr FindState(TEnum key) const {
    for (const auto& s : states)
      if (s && s->enumValue == key) return s;
    return nullptr;
  }

  // Queues a change to the key's state with a message; an unknown key queues nothing. Either way
  // the current state's exit is re-armed.
  virtual void ChangeState(TEnum key, std::vector<std::any> message = {}) {
    if (auto s = FindState(key)) {
      waitForChangeStates.push_back(s);
      s->SetMessage(std::move(message));
      s->EnterCr(nullptr);
    }
    if (currentState) currentState->ExitCr(nullptr);
  }
  // Queues a chain of changes, without messages.
  virtual void ChangeState(const std::vector<TEnum>& keys) {
    for (TEnum key : keys) {
      if (auto s = FindState(key)) {
        waitForChangeStates.push_back(s);
        s->EnterCr(nullptr);
      }
    }
  }
  virtual void InterruptState(TEnum key, std::vector<std::any> message = {}) {
    if (auto s = FindState(key)) {
      waitForInterruptStates.push_back(s);
      s->SetMessage(std::move(message));
      s->EnterCr(nullptr);
      s->ExitCr(nullptr);
    }
    if (changingState) {
      changingState->PauseCr(nullptr);
      changingState->ContinueCr(nullptr);
    }
  }

  virtual bool CanInterrupt() const { return !waitForInterruptStates.empty() || interruptingState != nullptr; }
  virtual bool CanChange() const {
    return (!waitForChangeStates.empty() || changingState != nullptr) && !CanInterrupt();
  }
  virtual bool CanUpdate() const { return currentState != nullptr && !CanChange() && !CanInterrupt(); }

  // The machine's loop; the owner starts it on a scene component, once.
  virtual engine::Coroutine MainLoop() {
    for (;;) {
      if (!running) co_return;
      if (CanInterrupt()) {
        if (!interruptingState) {
          interruptingState = waitForInterruptStates.front();
          waitForInterruptStates.pop_front();
        }
        StatePtr interrupt = interruptingState;
        if (changingState) {
          changingState->next = interrupt;
          co_await RunSlot(changingState, &State::PauseCr, &State::PauseCr, &CrFSMMachine::CanInterrupt);
        } else if (currentState) {
          currentState->next = interrupt;
          co_await RunSlot(currentState, &State::PauseCr, &State::PauseCr, &CrFSMMachine::CanInterrupt);
        }
        co_await RunSlot(interrupt, &State::EnterCr, &State::EnterCr, &CrFSMMachine::CanInterrupt);
        co_await RunSlot(interrupt, &State::ExitCr, &State::ExitCr, &CrFSMMachine::CanInterrupt);
        if (changingState) {
          co_await RunSlot(changingState, &State::ContinueCr, &State::ContinueCr, &CrFSMMachine::CanInterrupt);
        } else if (currentState) {
          co_await RunSlot(currentState, &State::ContinueCr, &State::ContinueCr, &CrFSMMachine::CanInterrupt);
        }
        interruptingState = nullptr;
      }
      if (CanChange()) {
        if (!changingState) {
          changingState = waitForChangeStates.front();
          waitForChangeStates.pop_front();
        }
        StatePtr incoming = changingState;
        if (currentState) {
          currentState->next = incoming;
          co_await RunSlot(currentState, &State::ExitCr, &State::ExitCr, &CrFSMMachine::CanChange);
        }
        if (CanChange()) {
          lastState = currentState;
          incoming->previous = currentState;
          currentState = incoming;
          co_await RunSlot(incoming, &State::EnterCr, &State::EnterCr, &CrFSMMachine::CanChange);
        }
        changingState = nullptr;
      }
      if (CanUpdate()) currentState->Update();
      co_yield nullptr;
    }
  }

  bool running = true;

 protected:
  // Creates the empty state list; a subclass's override calls this first.
  virtual void Init() { states.clear(); }

  TTarget target{};
  std::vector<StatePtr> states;
  StatePtr currentState;
  StatePtr lastState;
  std::deque<StatePtr> waitForChangeStates;
  StatePtr changingState;
  std::deque<StatePtr> waitForInterruptStates;
  StatePtr interruptingState;

 private:
  using Read = typename State::Slot (State::*)();
  using Rearm = void (State::*)(std::nullptr_t);

  void Construct() {
    if constexpr (!std::is_enum_v<TEnum>) throw std::invalid_argument("TEnum must be an enumerated type");
    CrFSMMachine::Init();
  }

  // Steps the slot until it ends or the guard fails (that last step's yield is dropped), then
  // re-arms it. The slot is read afresh before each step, so a re-arm meanwhile restarts it.
  engine::Coroutine RunSlot(StatePtr state, Read read, Rearm rearm, bool (CrFSMMachine::*guard)() const) {
    for (;;) {
      auto co = ((*state).*read)();
      const bool more = co->MoveNext();
      if (!more || !(this->*guard)()) break;
      engine::YieldInstruction step = co->Current();
      co_yield std::move(step);
    }
    ((*state).*rearm)(nullptr);
  }
};

}  // namespace Zb::FSM
