#pragma once
// What the menus know of the server connection: the two connection tests, lenient reads of the
// player entity's properties, and the requests that go through the lobby account.
//
// The account's own operations (its ship table, registration and daily flags, ship purchase
// and upgrade) belong to the online client's Account class; on a player entity of another class
// the calls below send nothing and answer as for an account without ships, logged once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/entity.h"

namespace lobby {

// The network client has a player entity and its link reports valid.
bool Connected();
// Connected, and the player entity is the lobby account: that entity, else none.
net::Entity* LobbyAccount();

// Reads of a player-entity property. An absent property, or one of another kind, reads as 0,
// 0.0 or "" and is logged once per class and property. Integers of any width that fit, and
// decimal texts, read as integers; any number reads as a double.
std::int32_t PropertyInt(const net::Entity& entity, std::string_view name);
double PropertyDouble(const net::Entity& entity, std::string_view name);
std::string PropertyText(const net::Entity& entity, std::string_view name);
// Forgets which missing properties were logged (engine::StaticReset).
void ResetPropertyLog();

// Reads of the preference store that never fail: an absent key gives `fallback`, a damaged
// value gives it too and is logged.
std::int32_t StoredInt(std::string_view key, std::int32_t fallback);
float StoredFloat(std::string_view key, float fallback);

// --- Through the account class ---
// The account's table of owned ships by key is not empty.
bool AccountHasShips(net::Entity& account);
// The account's "register" is 1.
bool AccountIsRegister(net::Entity& account);
// Today's daily bonus can be claimed, and the day the next claim takes.
bool AccountDaily(net::Entity& account);
std::int32_t AccountDailyDay(net::Entity& account);
// The owned ship keys in server order.
std::vector<std::string> AccountShipKeys(net::Entity& account);
// Buy a ship (type 0 silver, 1 gold); upgrade system `type` of ship number `num`.
void AccountBuyShip(net::Entity& account, const std::string& key, int type);
void AccountUpdateShip(net::Entity& account, int num, int type);

}  // namespace lobby
