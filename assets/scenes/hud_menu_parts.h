#pragma once
// The lobby's parts of the battle HUD: the mission panel's read-outs (NGUIMissionInfo) and the
// settings panel's banner (SettingPanel).
class PlayingButton;

namespace assets {

void AddHudMenuParts(PlayingButton& ui);

}  // namespace assets
