#pragma once
// The online client object. For now only the fields that the player state and the battle HUD
// reach into; login, reconnect and the report sender build on this class.
#include "engine/component.h"
#include "engine/ref.h"

class ClientApp : public engine::Component {
 public:
  // The live online client; empty on the low tier and before the client starts. Once set it is
  // never cleared, so a destroyed client reads as empty through the handle.
  static engine::Ref<ClientApp> instance;

  // The player wants to be in an online battle.
  bool game = false;
  // Countdown (seconds) to the next lobby/battle reconcile call.
  float check_time = 0.f;
  // Game time (seconds) of the last sending of the purchase queue; 0 makes the next connected
  // frame send it.
  float chongzhi_time = 5.f;
};
