#pragma once
// Handler: the persistent scene component on "_Handler" (kept across scene loads) that hosts the
// library's coroutines and delivers int-coded messages to one handler per code, at once or after a
// delay. Immediate deliveries are not guarded; a delayed one drops what its handler throws.
#include <any>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "engine/component.h"
#include "engine/coroutine.h"
#include "engine/ref.h"
#include "library/coroutine_task.h"

class Handler : public engine::Component {
 public:
  struct Message {
    int what = 0;
    std::any message;
  };
  // Called with the message, or nullptr for none.
  using MessageHandler = std::function<void(const Message*)>;

  // The live handler, or the one on "_Handler" (found or made, the component added when missing).
  static engine::Ref<Handler> Instance();

  // The first handler becomes the instance; a later one destroys its own scene object.
  void Awake() override;

  CoroutineTask StartCoroutineWrapper(engine::Coroutine coroutine);

  void AddHandlerEvent(int what, MessageHandler handler);
  void RemoveHandlerEvent(int what);
  MessageHandler GetHandlerEvent(int what) const;
  void Clear();

  using engine::Component::SendMessage;
  void SendMessage(int what);
  void SendMessage(const Message& message);
  void Handle(const MessageHandler& handler);
  void Handle(const MessageHandler& handler, const Message& message);
  void HandleDelay(MessageHandler handler, float time);
  void HandleDelay(MessageHandler handler, Message message, float time);

 private:
  static engine::Ref<Handler>& sHandler();
  static engine::Coroutine Delayed(MessageHandler handler, std::unique_ptr<Message> message, float time);

  std::unordered_map<int, MessageHandler> handlerEventMap;
};
