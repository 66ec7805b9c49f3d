#pragma once
// Zb.Games.IGameInfo: marker of a game's info object; reserved, the library implements none.
namespace Zb::Games {

class IGameInfo {
 public:
  virtual ~IGameInfo() = default;
};

}  // namespace Zb::Games
