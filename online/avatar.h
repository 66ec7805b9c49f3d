#pragma once
// Avatar: one ship in an online battle, and the player entity while this client is in a battle.
// It relays the server's battle calls as main-thread events and reads the battle clock and the
// team scores for the battle controller.
#include <cstdint>

#include "engine/math.h"
#include "engine/value.h"
#include "online/e_game_object.h"

class Avatar : public EGameObject {
 public:
  explicit Avatar(std::int32_t id);
  ~Avatar() override;

  // The entity as an Avatar, or nullptr: what a dynamic_cast gives, with an exact-type test first
  // (it runs for every place the client uploads).
  static Avatar* Of(net::Entity* entity);

  // The ship's side, copied from the property "team" when its scene object is built.
  int team = 0;

  // The player's avatar hands its place to the client's upload through "updatePlayer".
  void onInit() override;
  void onEnterWorld() override;

  // Base call "paidui": asks to be queued for a match.
  void paidui();
  // "time" rounded down, "score0", "score1"; -1 when absent.
  int getTime() const;
  int getScore0() const;
  int getScore1() const;
  void getControl() { isControlled(true); }
  // Network-side: the place the client uploads (server units; direction (0, 0, yaw)).
  void updatePlayer(const engine::Vector3& position, const engine::Vector3& direction);

  // Server-called.
  void onPaidui();
  void onLoadChangejing(std::int32_t id);
  void onBorn(const engine::Vector3& position, const engine::Vector3& direction);
  void onRelive(const engine::Vector3& position, const engine::Vector3& direction);
  void onFire(std::int32_t num);
  void addHP(std::int32_t id, std::int32_t hp);
  void onHit();
  void onTorpedoHit();
  void onKilled(std::int32_t id, std::int32_t tar_id);
  void die();
  void MVPGET(std::int32_t id);
  void onGameOver(const engine::ValueMap& infos);
  void onBackToAccount();
  void getController(std::int32_t id);

 private:
  // A reading kept with the property revision it was made at: the battle controller asks for the
  // clock and the scores every frame, and they change far less often.
  struct Reading {
    std::uint64_t revision = 0;  // none yet: revisions start at 1
    int value = 0;
  };
  template <class Read>
  int Cached(Reading& reading, Read read) const;
  int ScoreOf(const char* property) const;
  bool registered_ = false;
  mutable Reading time_, score0_, score1_;
};
