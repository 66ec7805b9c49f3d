#pragma once
// Zb.Games.IGameManager<T>: the phases of a game, each given the game's info; reserved, the library
// implements none.
namespace Zb::Games {

template <class T>
class IGameManager {
 public:
  virtual ~IGameManager() = default;
  virtual void GameInit(T info) = 0;
  virtual void GameReset(T info) = 0;
  virtual void GameReady(T info) = 0;
  virtual void GameStart(T info) = 0;
  virtual void GameOver(T info) = 0;
  virtual void GameResult(T info) = 0;
  virtual void GameReplay(T info) = 0;
  virtual void GamePause(T info) = 0;
  virtual void GameContinue(T info) = 0;
  virtual void GameToggle(T info) = 0;
};

}  // namespace Zb::Games
