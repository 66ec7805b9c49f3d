#pragma once
// World: the online world bridge. It connects the server's battle space to the battle scene:
// builds a scene object for every entity that enters this client's view, moves, turns, sinks,
// respawns and removes them, turns the server's shell, torpedo and crate reports into
// explosions, pool returns and buffs, hands ship simulation to this client when the server asks,
// and takes the player back to the main menu when the connection is lost or the player is
// kicked. Outside battles it keeps the ship upgrade levels and the season statistics cache in
// step with the server. One per process on the high tier, surviving scene loads.
#include <cstdint>

#include "engine/component.h"
#include "engine/coroutine.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/value.h"

class EGameObject;
class GameController;
class GameEntity;

class World : public engine::Component {
 public:
  // The live bridge (high tier only); reads as none once it is destroyed.
  static engine::Ref<World> instance;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Registers the bridge's handlers: 31 main-thread ones and the network-side "changePosition".
  void installEvents();

  // Building (see world_enter.cpp).
  void onEnterWorld(engine::EntityId entity);

  void onLeaveWorld(engine::EntityId entity);
  void set_position(engine::EntityId entity);
  void updatePosition(engine::EntityId entity);
  void set_direction(engine::EntityId entity);
  void set_HP(engine::EntityId entity, const engine::Value& v);
  void set_HP_Max(engine::EntityId entity, const engine::Value& v);
  void set_entityName(engine::EntityId entity, const engine::Value& v);
  void set_moveSpeed(engine::EntityId entity, const engine::Value& v);
  void onControlled(engine::EntityId entity, bool isCont);
  void onPaidui();
  void onBorn(engine::EntityId entity, const engine::Vector3& position, const engine::Vector3& direction);
  void onRelive(engine::EntityId entity, const engine::Vector3& position, const engine::Vector3& direction);
  void die(engine::EntityId entity);
  void onPaodanBoom(engine::EntityId entity, float time);
  void paodanDispear(engine::EntityId entity);
  void onYuleiBoom(engine::EntityId entity, float time);
  void yuleiDispear(engine::EntityId entity);
  void onBoxEat(std::int32_t type, std::int32_t entity_id);
  // Network-side: stores the controlled ship's place for the client's upload.
  static void changePosition(engine::EntityId avatar, const engine::Vector3& position,
                             const engine::Vector3& direction);
  void refreshShipLevel(const engine::ValueMap& info);
  void onLogin();
  void onDisableConnect();
  void onKicked(std::uint16_t failedcode);
  void onLoginSuccessfully(std::uint64_t uuid, std::int32_t id, engine::EntityId en);
  // Waits `time` seconds, then (outside the battle guard) shows an explosion at the position.
  engine::Coroutine WaitandDo(float time, engine::Vector3 position);

  // The battle controller when a battle runs and is not being left; none otherwise.
  static GameController* Battle();
  // Back to the main menu: stores {"Scene": "test"} for "Loading" and loads it.
  static void BackToMenu();

 private:
  // The entity's scene mirror; none when it has no scene object or no mirror.
  static GameEntity* MirrorOf(EGameObject& e);
  void Lost();
  bool installed_ = false;
};
