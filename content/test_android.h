#pragma once
// Calls from the game to the host activity. Every call takes the current host activity afresh.
// A failing call (or an answer of the wrong type) throws host::CallFailed to the caller, which
// decides what it means. The ad calls do nothing at all once advertising is off for good
// (AddFree).
#include <cstdint>
#include <string_view>

#include "content/my_environment.h"
#include "engine/component.h"

class testAndroid : public engine::Component {
 public:
  // The player state whose AddFree gates the ad calls.
  static Korvel::Constant::MyEnvironment& environment();

  static void showFeatureview();   // banner at the bottom
  static void showFeatureview2();  // banner at the bottom left
  static void hideFeatureview();
  static void showAds();
  static void hideAds();
  static void showExitview();
  static void hideExitview();
  static bool isAdsShowing();
  static bool isReady();
  // The outcome arrives as host messages (AndroidReceiver).
  static void ShowVideo();
  static bool isVideoReady();
  // Product index: 0..5 coin packs 1..6, 6..11 gold packs 1..6, 12 the limited offer. A
  // completed purchase arrives as the message "Purchase".
  static void purchase(int t);
  static void Rate();
  static void MoreGame();
  static void Notification(bool v);
  static void Exit();
  static std::int64_t getServerTime();
  static void HideLoading();

  // For a widget bound to this component ("quit").
  void quit();
  bool OnMessage(std::string_view method, const engine::Value& arg) override;
};
