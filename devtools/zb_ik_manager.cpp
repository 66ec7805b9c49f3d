/*
 * Turns bones toward their targets once a frame. Solvers enter the manager's sorted list in Awake;
 * LateUpdate then calls OnSolve on each, which climbs the solverParent links and turns one bone
 * per link. A parent that is registered itself is therefore solved at its own turn as well as in
 * its children's chains.
 */
#include "devtools/zb_ik_manager.h"

#include <algorithm>
#include <set>

#include "core/dev.h"
#include "devtools/ik_helper.h"
#include "engine/game_object.h"

void ZbIkManager::Register(ZbIkSolver& solver) {
  for (const auto& s : ikSolvers)
    if (s.get() == &solver) return;
  ikSolvers.emplace_back(&solver);
  solver.ikManager = engine::Ref<ZbIkManager>(this);
  // An empty reference counts as order 0. Orders are compared only here, so a solveOrder changed
  // later takes effect at the next registration.
  std::stable_sort(ikSolvers.begin(), ikSolvers.end(), [](const engine::Ref<ZbIkSolver>& a, const engine::Ref<ZbIkSolver>& b) {
    const int oa = a ? a->solveOrder : 0, ob = b ? b->solveOrder : 0;
    return oa < ob;
  });
}

void ZbIkManager::Unregister(ZbIkSolver& solver) {
  auto it = std::find_if(ikSolvers.begin(), ikSolvers.end(), [&](const auto& s) { return s.get() == &solver; });
  if (it == ikSolvers.end()) return;
  ikSolvers.erase(it);
  solver.ikManager = nullptr;
}

void ZbIkManager::LateUpdate() {
  // Erasing moves the next solver to index i, so i advances only after a solve.
  for (std::size_t i = 0; i < ikSolvers.size();) {
    if (!ikSolvers[i]) {
      ikSolvers.erase(ikSolvers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ikSolvers[i]->OnSolve(nullptr);
    ++i;
  }
}

void ZbIkSolver::Awake() {
  auto manager = ZbIkManager::Instance();
  if (manager) manager->Register(*this);
  if (!solverTarget) {
    auto go = engine::GameObject::Create(gameObject().name() + " Target");
    auto t = go->AddComponent<ZbIkSolverTarget>();
    if (manager) go->transform().SetParent(&manager->transform(), false);
    go->transform().localPosition(engine::Vector3(0.f));
    go->transform().localEulerAngles(engine::Vector3(0.f));
    solverTarget = t;
    // SolveOne passes over a disabled target, so the bone keeps its pose until someone enables it.
    t->enabled(false);
  }
  selfTransform = engine::Ref<engine::Transform>(&transform());
  targetTransform = engine::Ref<engine::Transform>(&solverTarget->transform());
}

void ZbIkSolver::BoneLookAt(engine::Transform& t, const engine::Vector3& point, const engine::Vector3& up) {
  const engine::Vector3 p = t.position();
  // With p at the origin, point (0, 0, 1) and up (0, 1, 0), the cross product is (1, 0, 0): the
  // bone's forward axis ends up square to the direction of the point.
  IkArmSolver::SafeLookAt(t, p + glm::cross(p - point, up), engine::vec3::up);
}

engine::Vector3 ZbIkSolver::CalcEuler(const engine::Vector3& euler) const {
  const auto limit = [](float angle, const engine::Vector2& l) {
    if (angle >= 180.f) angle -= 180.f;
    return std::min(std::max(angle, l.x), l.y);
  };
  return {limit(euler.x, xLimit), limit(euler.y, yLimit), limit(euler.z, zLimit)};
}

void ZbIkSolver::SolveOne() {
  if (!solverTarget || !solverTarget->enabled() || !selfTransform || !targetTransform) return;
  // The look comes first because the limits apply to the local angles it produces.
  BoneLookAt(*selfTransform, targetTransform->position(), selfTransform->up());
  tempLocalEuler = selfTransform->localEulerAngles();
  selfTransform->localEulerAngles(CalcEuler(tempLocalEuler));
}

void ZbIkSolver::OnSolve(ZbIkSolver*) {
  std::set<const ZbIkSolver*> walked;
  for (ZbIkSolver* s = this; s; s = s->solverParent.get()) {
    // For A with parent B and B with parent A, both are solved before A turns up again and ends
    // the walk.
    if (!walked.insert(s).second) {
      if (cycle_logged_) return;
      cycle_logged_ = true;
      Dev::Log::E("ZbIkSolver: the parent chain of \"" + gameObject().name() + "\" comes back to \"" + s->gameObject().name() +
                  "\"; each solver of it is solved once a frame");
      return;
    }
    s->SolveOne();
  }
}
