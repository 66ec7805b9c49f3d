#pragma once
// Zb.Games.GameSettings: a reserved name, empty.
namespace Zb::Games {
class GameSettings {};
}  // namespace Zb::Games
