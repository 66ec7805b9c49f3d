#pragma once
// The hub scene "Loading" (the loading screen and the online client object) and the two
// main-menu scenes: "test" (the full menu of the high tier, with every page, popup, widget and
// name its components bind) and "low_main" (the low tier's menu: a battle button, more games
// and the quit panel). The builders are shared with the tests and the benchmarks.
#include "engine/ref.h"
#include "net/app.h"

class MainButton;

namespace assets {

// Registers "Loading", "test" and "low_main" and the templates they load ("Ship_Show/1" to
// "Ship_Show/16", "Texiao/shengji"). Registering again is harmless.
void RegisterMenuScenes();

// The settings of the online client that "Loading" makes on its first load (engine::StaticReset
// puts the defaults back).
void SetClientSettings(const net::AppSettings& settings);

// The scene builders, for tests that want one scene without the registry.
void BuildLoadingScene();
void BuildMainMenu();
void BuildLowMenu();

}  // namespace assets
