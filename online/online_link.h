#pragma once
// What the battle, the player state and the lobby use of the network client and of the online
// client object, so that the online client stays the one game folder that talks to either.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/value.h"
#include "net/entity.h"

namespace online {

// The player entity (the account in the lobby, the avatar in a battle); nullptr when none.
net::Entity* Player();
// The entity with that id; nullptr when none.
net::Entity* FindEntity(std::int32_t id);
// Its entity id; 0 when none.
std::int32_t PlayerId();
// A connection is open and a player entity exists.
bool Connected();
// A base call on the player entity; false (logged) when there is none.
bool PlayerBaseCall(std::string_view method, std::vector<engine::Value> args = {});

// The online client sends the queued purchases on its next connected frame.
void SendPurchasesSoon();
// The player wants an online battle (asked for on the next frame) or the lobby.
void WantBattle(bool battle);

}  // namespace online
