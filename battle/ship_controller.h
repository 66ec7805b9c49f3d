#pragma once
// One ship of a battle (the player's, an ally, an enemy unit or a fixed turret): its stats, live
// state, movement, AI, damage, sinking, visibility and wake. Steered by the HUD (isPlayer), by
// the ship AI (ai), or, online, by its entity mirror (neither).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/link.h"
#include "battle/ship_item.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/ref.h"
#include "engine/render.h"

class GameController;
class GameEntity;
class pao;

// The online entity mirror on the ship's object; none in single-player.
using GameEntityRef = engine::Ref<GameEntity>;

// Line of sight over the islands between two moving points (one pair of ships). A sweep of a
// sphere of radius kReach from one end to the other that meets nothing stands for every line
// whose ends stay within kReach of the swept ends: such a line lies inside the swept capsule.
// Islands are fixed scenery; a collider registering or leaving drops the clear sweep.
class IslandSight {
 public:
  static constexpr float kReach = 1.f;
  // Rounding allowance of the sweep, far above its error and far below kReach.
  static constexpr float kMargin = 0.01f;
  // Queries cast as plain lines after a sweep met something, before the next sweep.
  static constexpr int kNearWait = 32;

  // Physics::Linecast(a, b, layer_mask): whether something on those layers lies between a and b.
  bool Blocked(const engine::Vector3& a, const engine::Vector3& b, int layer_mask);

 private:
  bool clear_ = false;
  engine::Vector3 a0_{0.f}, b0_{0.f};
  int mask_ = 0;
  bool triggers_ = false;
  std::size_t colliders_ = 0;
  int near_wait_ = 0;
};

class ShipController : public engine::Component {
 public:
  // Sphere radius and lengths of the AI's obstacle probes.
  static constexpr float kProbeRadius = 5.5f;
  static constexpr float kBackOffProbe = 15.f;
  static constexpr float kObstacleProbe = 30.f;
  static constexpr float kTurnProbe = 50.f;
  static constexpr float kBackOffDistance = 20.f;

  std::string alone_id;
  float speed = 0.f;
  std::string type;
  int id = 0;
  float max_speed = 10.f;
  float max_dam = 0.f, min_dam = 0.f;
  float yulei_dam = 0.f;
  float reload_time = 0.f;
  float yulei_reload_time = 0.f;
  float offset = 0.f;
  float baojilv = 0.f;
  float paodan_time = 0.f;
  float max_hp = 0.f;
  float max_angle_speed = 10.f;
  float max_attack_distance = 100.f;
  float detected_distance = 10.f;
  float be_detected_distance = 80.f;
  float yulei_fudong = 0.f;
  engine::Ref<engine::GameObject> left_p, right_p, forward_p;
  int yulei_num = 0;
  engine::Vector3 velocity{0.f};
  float hp = 0.f;
  int kills = 0, death = 0, damage = 0;
  engine::Ref<engine::Transform> hp_position;
  bool ai = false;
  engine::Vector3 fangx{0.f};
  engine::Ref<engine::Transform> target;
  engine::Ref<engine::Transform> tou;
  float daotui = 0.f;
  float zuo = 1.f;
  int l1 = 0, l2 = 0, ll = 0;
  int team = 0;
  float attack_distance = 30.f;
  float yulei_dispear_time = 0.f;
  int dang = 0;
  std::vector<float> dangwei;
  float huandang_time = 0.f;
  engine::Vector2 move{0.f};
  battle::Link<pao> paokong;
  std::vector<engine::Ref<engine::Renderer>> meshs;
  bool detected = false;
  float zuoyou = 0.f;
  battle::Link<GameController> game;
  std::shared_ptr<ShipItem> item;
  bool isPlayer = false;
  engine::Ref<engine::GameObject> tx;
  bool is_wudi = false;
  engine::Ref<engine::GameObject> wudi;
  float buff_speed = 0.f, buff_damage = 0.f;
  bool friend_ = false;  // `friend` in the system's naming
  bool is_target = false;
  float houtui_jilv = 0.f;
  engine::Ref<engine::Transform> null_target;
  std::shared_ptr<ShipList> targets;
  GameEntityRef en;
  float xianshi_time = 0.f;
  float zhuan_su = 0.f;
  std::vector<engine::Ref<engine::ParticleSystem>> ps;
  float random_speed = 0.f, random_time = 0.f;
  bool tx_play = false;
  float zhuanwan_time = 0.f, zhuanwan = 0.f;
  engine::Vector3 pp{0.f};
  bool flow = true;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  void OnCollisionStay(const engine::Collision& c) override;
  void OnCollisionExit(const engine::Collision& c) override;

  // Registers the ship once: 0 the player's ship, 1 a ship of the player's side, 2 an opponent.
  void Init(int type);
  // Applies damage; returns the hit points actually removed (0 on a sunk ship).
  float dam(float t);
  void die();
  // Crate bonus: 1 heal, 2 damage, 3 speed.
  void buff(int type);
  // Online respawn.
  void relive();
  // Picks the opposing list.
  void findTarget();
  // Visibility to the player's side; ships of the player's side stay drawn.
  void xianshi(bool t);
  // Shows or hides the renderers only.
  void xianshi2(bool t);
  // Whether a living opponent within its spotting range (plus p) sees this ship over the islands.
  bool isEnemiesNearBy(int p) const;
  // Wake on for visible ships under way.
  void ztgaibian();
  // The low-tier step.
  void LowUpdate();

  static float check(float a, float b);
  static float fuhao(float a);

  // Heading in degrees (the transform's yaw).
  float heading() const;

 private:
  void PlayerControl(float m, float t, bool& ended);
  bool AIStep(float& m, float& t);
  void AISpeed(float t, float distance);
  float DecideTurn(float distance);
  void Integrate(bool low_tier);
  void RemoteStep();
  // Online: hit points from the mirror, scores from the entity.
  void OnlineCopy();
  // The scores as last read from the entity, valid while its property revision is this one.
  struct OnlineScores {
    std::uint64_t revision = 0;
    std::optional<int> kills, death, damage;
  } online_scores_;
  void BuildWake();
  // A sphere probe against `ll` from `origin` along `dir`.
  bool Probe(const engine::Vector3& origin, const engine::Vector3& dir, float distance) const;
  engine::Ref<engine::Transform> NearestLiving() const;
  engine::Ref<engine::Rigidbody> Body() const;
  // Sight lines to the opposing ships, kept by ship.
  mutable std::vector<std::pair<const ShipController*, IslandSight>> sight_;
  IslandSight& SightTo(const ShipController& other) const;

  // The rotation heading() last read and its yaw: a course held reads the same rotation again.
  mutable bool heading_read_ = false;
  mutable engine::Quaternion heading_rotation_{1.f, 0.f, 0.f, 0.f};
  mutable float heading_yaw_ = 0.f;
  // The heading Integrate last set and the rotation that set gave.
  bool heading_set_ = false;
  float set_heading_ = 0.f;
  engine::Quaternion set_rotation_{1.f, 0.f, 0.f, 0.f};
};
