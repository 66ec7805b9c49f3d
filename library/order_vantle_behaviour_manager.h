#pragma once
// OrderVantleBehaviourManager: the scene singleton ("_OrderVantleBehaviourManager") that calls the
// ordered steps of its listed components from its own lifecycle steps, position 0 first. Each pass
// reads the list's length before every entry (an entry appended meanwhile is called in the same
// pass; after a removal the entry that moves into the current position waits for the next pass)
// and skips empty and destroyed entries, which stay listed.
#include <vector>

#include "core/singleton_script.h"
#include "engine/ref.h"
#include "library/abs_order_vantle_behaviour.h"

class OrderVantleBehaviourManager : public Zb::Qn::SingletonScript<OrderVantleBehaviourManager> {
 public:
  // A duplicate still calls OrderAwake on its own list once before it goes.
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void Register(engine::Ref<AbsOrderVantleBehaviour> orderVantleBehaviour);
  // Inserts at `order` (0 to the list's length); out of range is logged and nothing changes.
  void Register(engine::Ref<AbsOrderVantleBehaviour> orderVantleBehaviour, int order);
  void Unregister(const engine::Ref<AbsOrderVantleBehaviour>& orderVantleBehaviour);
  // -1 when not listed.
  int GetOrder(const engine::Ref<AbsOrderVantleBehaviour>& orderVantleBehaviour) const;
  engine::Ref<AbsOrderVantleBehaviour> GetItem(int order) const;
  void ChangeOrder(engine::Ref<AbsOrderVantleBehaviour> orderVantleBehaviour, int order);
  void ChangeOrder(int from, int to);

  // Set on the scene object; may hold empty entries.
  std::vector<engine::Ref<AbsOrderVantleBehaviour>> orderVantleBehaviours;

 private:
  void Dispatch(void (AbsOrderVantleBehaviour::*step)());
};
