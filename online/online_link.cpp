/*
 * Gives the rest of the game short calls into net::App and ClientApp, checking first that the
 * player entity or client object exists. Requests to the client only set its fields, which its own
 * frame logic acts on later.
 */
#include "online/online_link.h"

#include <string>
#include <utility>

#include "engine/log.h"
#include "net/app.h"
#include "online/client_app.h"

namespace online {

net::Entity* Player() { return net::App::player(); }

net::Entity* FindEntity(std::int32_t id) { return net::App::findEntity(id); }

std::int32_t PlayerId() { return net::App::playerId(); }

bool Connected() { return net::App::connected(); }

bool PlayerBaseCall(std::string_view method, std::vector<engine::Value> args) {
  net::Entity* player = Player();
  if (player == nullptr) {
    engine::Log::Warning("online", "no player entity: \"" + std::string(method) + "\" is not sent");
    return false;
  }
  return player->baseCall(method, std::move(args));
}

void SendPurchasesSoon() {
  if (ClientApp::instance) ClientApp::instance->chongzhi_time = 0.f;
}

void WantBattle(bool battle) {
  // Without a client object the wish is dropped, not kept for a later one.
  if (!ClientApp::instance) return;
  ClientApp::instance->game = battle;
  // The reconcile runs on the next frame.
  if (battle) ClientApp::instance->check_time = -3.f;
}

}  // namespace online
