#include "battle/paodan.h"

#include <cmath>
#include <iterator>

#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "core/constant.h"
#include "engine/engine.h"
#include "engine/layers.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/time.h"
#include "online/game_entity.h"

using engine::Ref;
using engine::Vector3;

void paodan::Awake() {
  pengzhuang =
      engine::LayerBit(engine::Layers::chuanti) | engine::LayerBit(engine::LayerMask::NameToLayer(Constant::shan));
  rr = GetComponentsInChildren<engine::Renderer>(true);
}

Vector3 paodan::CalcPosition(float tau) const { return battle::ShellPosition(position, v1, g, tau); }

void paodan::go(const Vector3& start, const Vector3& target, float flight_time, float scatter, float damage) {
  position = start;
  const float o = std::fabs(scatter);
  const float dx = engine::Random::Range(-o, o);
  const float rest = o - std::fabs(dx);
  const float dz = engine::Random::Range(-rest, rest);
  const Vector3 aim = target + Vector3(dx, 0.f, dz);
  isbaozha = isluoshui = false;
  shanghai = std::floor(damage);
  v1 = battle::LaunchVelocity(position, aim, g, flight_time);
  for (auto& r : rr)
    if (r) r->enabled(true);
  t = 0.f;
}

void paodan::Update() {
  t += engine::Time::deltaTime();
  const Vector3 p = CalcPosition(t);
  if (engine::SqrMagnitude(p - transform().position()) > 0.f) transform().LookAt(p);
  Ref<GameController> game = GameController::instance;
  if (game && game->ai)
    DeviceStep(p);
  else
    OnlineStep(p);
}

void paodan::DeviceStep(const Vector3& p) {
  Ref<GameController> game = GameController::instance;
  const Vector3 here = transform().position();
  const Vector3 step = p - here;
  const float length = engine::Magnitude(step);
  bool burst = false;
  engine::RaycastHit hit;
  const float radius = game->freshman ? kTutorialRadius : kRadius;
  if (length > 0.f && engine::Physics::SphereCast(here, radius, step / length, hit, length, pengzhuang)) {
    engine::Transform& root = hit.collider->transform().root();
    bool ignored = ship && &root == ship.get();
    if (!ignored) {
      if (Ref<ShipController> sc = root.gameObject().GetComponent<ShipController>()) {
        if (sc->team == team) {
          ignored = true;
        } else {
          const float removed = sc->dam(shanghai);
          if (removed > 0.f && !game->low && game->ship && ship && ship.get() == &game->ship->transform() && game->ui)
            game->ui->addHPAI(*sc, static_cast<int>(std::floor(shanghai)));
        }
      }
    }
    if (!ignored) {
      bao(hit.point);
      burst = true;
    }
  }
  // A burst shell is back in the pool (inactive): it does not move on or splash.
  if (burst) return;
  transform().position(p);
  if (p.y <= 0.f) luoshui(transform().position());
}

bool paodan::LookAheadMayHit(const Vector3& p) const {
  // The casts below follow the arc from `p` through the look-ahead points. Those segments stay
  // within the arc's sag, g T^2 / 8 for a span T, of the chord from `p` to the last point; so a
  // sphere of that radius swept along the chord meets everything they could, and one sweep stands
  // for the seven casts while the shell is in open water. The margin is far above the sweep's
  // rounding.
  constexpr float kSpan = kLookAhead[std::size(kLookAhead) - 1];
  constexpr float kMargin = 0.01f;
  const Vector3 end = CalcPosition(t + kSpan);
  const Vector3 chord = end - p;
  const float length = engine::Magnitude(chord);
  if (!(length > kMargin)) return true;
  const float sag = std::fabs(g) * kSpan * kSpan / 8.f;
  return engine::Physics::SphereCast(p, sag + kMargin, chord / length, length, pengzhuang, /*hit_inside_start=*/true);
}

void paodan::OnlineStep(const Vector3& p) {
  // Every device looks a little ahead along the shell's path and reports the first hit it sees;
  // the server takes the first plausible report.
  if (!isbaozha && LookAheadMayHit(p)) {
    Vector3 q = p;
    for (float k : kLookAhead) {
      const Vector3 pk = CalcPosition(t + k);
      engine::RaycastHit hit;
      if (!engine::Physics::Linecast(q, pk, hit, pengzhuang)) {
        q = pk;
        continue;
      }
      engine::GameObject& root = hit.collider->transform().root().gameObject();
      int c = -1;
      if (Ref<GameEntity> mirror = root.GetComponent<GameEntity>()) {
        c = mirror->en.id;
        if (Ref<ShipController> sc = root.GetComponent<ShipController>(); sc && sc->team == team) continue;
      }
      StartCoroutine(yanchibaozha(k), "yanchibaozha");
      isbaozha = true;
      Ref<GameEntity> own = GetComponent<GameEntity>();
      Ref<GameController> game = GameController::instance;
      if (game && own && !own->en.IsNone()) game->addBoom(boomCall(own->en.id, t + k, c));
      break;
    }
  }
  transform().position(p);
  if (p.y <= 0.f && !isbaozha && !isluoshui) luoshui(transform().position());
}

void paodan::bao(const Vector3& point) {
  Ref<GameController> game = GameController::instance;
  if (!game) return;
  if (game->ai) game->addPaodan(Ref<engine::GameObject>(gameObject()));
  game->getbaozha(point);
}

void paodan::luoshui(const Vector3& point) {
  Ref<GameController> game = GameController::instance;
  if (!game) return;
  if (game->ai) game->addPaodan(Ref<engine::GameObject>(gameObject()));
  isluoshui = true;
  game->getShuihua(point);
}

engine::Coroutine paodan::yanchibaozha(float wait) {
  co_yield engine::WaitForSeconds{wait};
  for (auto& r : rr)
    if (r) r->enabled(false);
}
