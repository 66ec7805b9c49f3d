#pragma once
// Zb.Games.IGameTime: a game clock's notices; reserved, the library implements none.
namespace Zb::Games {

class IGameTime {
 public:
  virtual ~IGameTime() = default;
  virtual void GameTimeStart() = 0;
  virtual void GameTimeStop() = 0;
  virtual void GameTimePause() = 0;
  virtual void GameTimeContinue() = 0;
  virtual void GameTimeUp() = 0;
  virtual void GameTimeUpdate() = 0;
};

}  // namespace Zb::Games
