#pragma once
// The battle scenes: "cao" (a mission, high tier), "Playing_Low" and "low_play" (the low-tier
// battle), "freshman" (the tutorial). Each builder makes every object, widget and wired field the
// battle's components expect; the HUD builder is shared with the tests so that they touch the
// same widget tree as a player.
#include <string>

#include "engine/game_object.h"
#include "engine/ref.h"

class CameraController;
class GameController;
class NGUIPlayingLow;
class PlayingButton;

namespace assets {

// Registers the four battle scenes and the templates they load. Registering again is harmless.
void RegisterBattleScenes();

// The scene services every battle scene has: the sound manager and the host's message receiver.
void BuildServices();

// The full battle HUD: a touch root named "UI Root" holding the controls, panels, read-outs and
// minimap, with its PlayingButton wired.
engine::Ref<PlayingButton> BuildBattleHud();

// The camera rig: "CameraRig" with its lens "cm" (a camera) as a child.
engine::Ref<CameraController> BuildCameraRig();

// The battle controller object with its mode flags, wired to the HUD and the rig.
engine::Ref<GameController> BuildGameController(bool ai, bool freshman, const engine::Ref<PlayingButton>& ui,
                                                const engine::Ref<CameraController>& ca);

// A touch control under `parent`: a sprite with a box collider of its size, centred at `pos`
// (screen pixels from the root), with the drag-and-press marker and/or the click forwarder.
engine::Ref<engine::GameObject> BuildControl(engine::GameObject& parent, const std::string& name, float x, float y,
                                             float w, float h, bool marker, bool click);

}  // namespace assets
