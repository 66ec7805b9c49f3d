/*
 * Keeps one Handler alive across scenes and routes integer codes to stored functions. Immediate
 * messages look up the code and call its function in the same call, while delayed ones run as a
 * coroutine on this component and carry their own handler and message.
 */
#include "library/handler.h"

#include <memory>
#include <utility>

#include "core/component_helper.h"
#include "core/game_object_helper.h"
#include "engine/engine.h"
#include "engine/reset.h"

engine::Ref<Handler>& Handler::sHandler() {
  static engine::Ref<Handler> instance;
  static const bool registered = (engine::StaticReset::Register("Handler", [] { instance = nullptr; }), true);
  (void)registered;
  return instance;
}

engine::Ref<Handler> Handler::Instance() {
  auto& s = sHandler();
  if (!s) s = Zb::Components::ComponentHelper::Get<Handler>(GameObjectHelper::FindOrNew("_Handler"));
  return s;
}

void Handler::Awake() {
  auto& s = sHandler();
  if (!s) {
    s = engine::Ref<Handler>(this);
    engine::DontDestroyOnLoad(gameObject());
  } else if (s.get() != this) {
    // Removes the whole object, including any other components on the duplicate.
    engine::Destroy(gameObject());
  }
}

CoroutineTask Handler::StartCoroutineWrapper(engine::Coroutine coroutine) { return CoroutineTask(std::move(coroutine), true); }

void Handler::AddHandlerEvent(int what, MessageHandler handler) { handlerEventMap[what] = std::move(handler); }
void Handler::RemoveHandlerEvent(int what) { handlerEventMap.erase(what); }

// Returns a copy, so a handler may remove or replace its own code while it runs. An unknown code
// gives an empty function, which SendMessage skips.
Handler::MessageHandler Handler::GetHandlerEvent(int what) const {
  auto it = handlerEventMap.find(what);
  return it == handlerEventMap.end() ? MessageHandler{} : it->second;
}

void Handler::Clear() { handlerEventMap.clear(); }

void Handler::SendMessage(int what) {
  if (auto h = GetHandlerEvent(what)) h(nullptr);
}

void Handler::SendMessage(const Message& message) {
  if (auto h = GetHandlerEvent(message.what)) h(&message);
}

// Calls without a check: an empty handler throws std::bad_function_call here.
void Handler::Handle(const MessageHandler& handler) { handler(nullptr); }
void Handler::Handle(const MessageHandler& handler, const Message& message) { handler(&message); }

void Handler::HandleDelay(MessageHandler handler, float time) { StartCoroutine(Delayed(std::move(handler), nullptr, time)); }

void Handler::HandleDelay(MessageHandler handler, Message message, float time) {
  StartCoroutine(Delayed(std::move(handler), std::make_unique<Message>(std::move(message)), time));
}

// Parameters are taken by value so that they live in the coroutine's frame through the wait; the
// caller's own are gone by then.
engine::Coroutine Handler::Delayed(MessageHandler handler, std::unique_ptr<Message> message, float time) {
  co_yield engine::WaitForSeconds{time};
  // An empty handler is accepted and ends the coroutine quietly after the wait.
  if (!handler) co_return;
  try {
    handler(message.get());
  } catch (...) {
    // A delayed delivery drops its handler's errors.
  }
}
