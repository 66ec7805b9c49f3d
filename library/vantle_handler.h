#pragma once
// VantleHandler: receives the host activity's text messages ("Handle" with a lifecycle notice name,
// "PurchaseSuccess" with an item id) and relays them as typed events. Without subscribers a
// message is not looked at; a text that does not parse fails with std::invalid_argument and
// notifies nobody.
#include <string_view>

#include "engine/component.h"
#include "engine/value.h"
#include "library/event.h"

class VantleHandler : public engine::Component {
 public:
  enum class Message { onCreate = 0, onStart = 1, onResume = 2, onPause = 3, onStop = 4, onDestroy = 5, onFullScreenClosed = 6 };

  void Handle(std::string_view message);
  void PurchaseSuccess(std::string_view id);
  // The message named exactly by the text, or the one whose value the decimal text gives.
  static Message GetMessage(std::string_view message);
  void Clear();

  bool OnMessage(std::string_view method, const engine::Value& arg) override;

  Zb::Event<Message> onHandle;
  Zb::Event<int> onPurchaseSuccess;
};
