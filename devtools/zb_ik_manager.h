#pragma once
// A small IK framework: every ZbIkSolver (one bone) registers with the scene's ZbIkManager, which
// solves them after each frame in ascending solveOrder (equal orders in registration order); a
// solver with a parent solver passes the solve up its chain. A destroyed solver is skipped and
// dropped; a chain that loops back on itself is walked once (logged).
#include <vector>

#include "core/singleton_script.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/transform.h"

class ZbIkSolver;

class ZbIkManager : public Zb::Qn::SingletonScript<ZbIkManager> {
 public:
  std::vector<engine::Ref<ZbIkSolver>> ikSolvers;

  void Awake() override { SingletonScript::Awake(); }
  void Register(ZbIkSolver& solver);
  void Unregister(ZbIkSolver& solver);
  void LateUpdate() override;
};

class ZbIkSolverTarget : public engine::Component {
 public:
  void Start() override {}
  void Update() override {}
};
class ZbIkItem : public engine::Component {
 public:
  void Start() override {}
  void Update() override {}
};
class ZbIkSolverGroup : public engine::Component {
 public:
  void Start() override {}
  void Update() override {}
};
class ZbCharacterJoint : public engine::Component {};
class EnhanceCharacterJoint : public engine::Component {};

class ZbIkSolver : public engine::Component {
 public:
  int solveOrder = 0;
  engine::Ref<ZbIkManager> ikManager;
  engine::Ref<ZbIkSolver> solverParent;
  engine::Ref<ZbIkSolverTarget> solverTarget;
  engine::Vector2 xLimit{-180.f, 180.f}, yLimit{-180.f, 180.f}, zLimit{-180.f, 180.f};
  engine::Ref<engine::Transform> selfTransform;
  engine::Ref<engine::Transform> targetTransform;
  engine::Vector3 tempLocalEuler{0.f};

  // Registers, makes the target when there is none (idle until it is enabled), keeps transforms.
  void Awake() override;
  // Solves this bone, then its parent chain (the argument is not used).
  virtual void OnSolve(ZbIkSolver* child);
  // Looks at p + cross(p - point, up) (p: the transform's position) with world up.
  static void BoneLookAt(engine::Transform& t, const engine::Vector3& point, const engine::Vector3& up);
  engine::Vector3 CalcEuler(const engine::Vector3& euler) const;

 private:
  void SolveOne();
  bool cycle_logged_ = false;
};
