#pragma once
// ClientApp: the game's online client. One object per process on the high tier (surviving scene
// loads): it owns the network client, logs in with an account it makes up and stores itself,
// logs in again after a lost connection, keeps the server-side player entity in step with what
// the player wants (the lobby or an online battle), and re-sends the reports that must reach the
// server (bought packs, won missions, the limited-offer start) until the server confirms them.
// It never credits anything itself: the server's replies reach the player state through the
// account's events.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/ref.h"
#include "online/client_startup.h"

namespace Korvel::Constant {
class MyEnvironment;
}

class ClientApp : public ClientStartup {
 public:
  // Seconds between login attempts while disconnected, and before the first one after a drop.
  static constexpr float kLoginInterval = 15.f;
  static constexpr float kFirstLogin = 5.f;
  static constexpr float kRelogin = 2.f;
  // Seconds between reconcile calls and between sendings of the pending reports.
  static constexpr float kReconcileInterval = 3.f;
  static constexpr float kReportInterval = 5.f;

  // The live online client; empty on the low tier and before the client starts. Once set it is
  // never cleared, so a destroyed client reads as empty through the handle.
  static engine::Ref<ClientApp> instance;

  std::string download_res_url_port = "80";
  std::string user_name;
  // None when no stored password opens.
  std::optional<std::string> password;
  // Countdown to the next login attempt while disconnected.
  float time = kFirstLogin;
  Korvel::Constant::MyEnvironment* en = nullptr;
  // Game time of the last mission report or limited-offer start.
  float last_time = 0.f;
  // Game time of the last sending of the purchase queue; 0 makes the next connected frame send.
  float chongzhi_time = kReportInterval;
  // The player wants to be in an online battle.
  bool game = false;
  // Countdown to the next lobby/battle reconcile call.
  float check_time = 0.f;

  // Low tier: switches its object off. High tier: the object survives scene loads.
  void Awake() override;
  void initKBEngine() override;
  void KBEUpdate() override;
  void Update() override;
  void OnDestroy() override;

  // Login failure 6 (a known name with a wrong password) makes a new account.
  void onLoginFailed(std::uint16_t code);
  // A new random account text.
  static std::string randString();

 private:
  void Connected(float now);
  void Reports(float now);
  void Disconnected(float dt);
  void NewAccount();
  // Hands the player state's network_delay to the client thread's "xintiao" test.
  void PublishDelay();
};
