#pragma once
// Registers every object template of the battle scenes (ships, the shore turret, shells,
// torpedoes, effects, overlays, crates and maps) and the maps' lightmaps and light probes. Scenes
// and tests call it before they load a battle; registering again is harmless.
namespace assets {

void RegisterBattleTemplates();

}  // namespace assets
