#pragma once
// The server types the client may create, each with its game class.

namespace online {

// Registers "Account", "Avatar", "EGameObject", "Box", "Paodan", "Paota" and "Torpedo" with the
// network client. Registering again is harmless.
void RegisterEntityTypes();

}  // namespace online
