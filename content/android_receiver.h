#pragma once
// The scene component the host activity sends its messages to, by method name with one text
// argument: store purchases, the rewarded video's progress, quitting and a time notice.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "content/my_environment.h"
#include "engine/component.h"
#include "engine/ref.h"

class AndroidReceiver : public engine::Component {
 public:
  using OnHandleAction = std::function<void(std::int64_t ticks)>;

  // The live receiver; a later one destroys its own scene object while this one lives.
  static engine::Ref<AndroidReceiver> instance;

  void Awake() override;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;

  // The host finished a store purchase of product `t` (a decimal index, see testAndroid::purchase;
  // 12 and above is the limited offer): the pack is queued for the server, whether or not the
  // client is connected now. A negative index or any other text is logged and ignored.
  void Purchase(std::string_view t);
  void onVideoCompleted() { video = true; }
  void onVideoStarted() {}
  void onVideoShow() {}
  // Asks the server for the bonus only after a video that played to its end.
  void onVideoHide();
  void onVideoFetchFailed();
  void onVideoFetchCompleted();
  void Quit(std::string_view id);
  // Raises onHandleAction with the ticks given as decimal text.
  void shijian(std::string_view t);

  Korvel::Constant::MyEnvironment* environment = nullptr;
  // A rewarded video played to its end and its reward is not yet asked for.
  bool video = false;
  Korvel::Constant::Delegate<std::int64_t> onHandleAction;
};
