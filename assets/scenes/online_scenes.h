#pragma once
// The online battle scene "ri" and the persistent online client objects.
#include "engine/game_object.h"
#include "engine/ref.h"
#include "net/app.h"

class ClientApp;

namespace assets {

// Registers "ri" and the templates it loads. Registering again is harmless.
void RegisterOnlineScenes();

// The objects of the online client that survive scene loads: "ClientApp" (the client, with its
// connection settings) and "World" (the world bridge). On the low tier the client switches its
// object off and the bridge stays a plain object.
// An empty connector reaches the server by TCP (or TLS) at the settings' address.
engine::Ref<ClientApp> BuildOnlineClient(const net::AppSettings& settings = {}, net::Connector connector = {});

}  // namespace assets
