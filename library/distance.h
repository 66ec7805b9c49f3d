#pragma once
// Distance: each frame, every listener whose distance condition holds sends its message (every
// frame, as long as it holds) to its listener object.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"

enum class DistanceType { LARGE_THAN = 0, LESS_THAN = 1, EQUAL = 2 };

struct DistanceListener {
  engine::Ref<engine::GameObject> listener;  // receives the message
  std::string listenerMethodName;            // empty means "OnMatch"
  engine::Ref<engine::GameObject> target;    // measured against
  float DstDistance = 0.f;                   // scene units
  DistanceType distanceType = DistanceType::LARGE_THAN;

  // Straight-line distance between the listener's and the target's positions.
  float GetDistance() const;
  // LARGE_THAN: the set distance is less than the measured one; LESS_THAN: the measured one is
  // less than the set one; EQUAL: both are exactly equal.
  bool Match() const { return Match(DstDistance); }
  bool Match(float dstDistance) const;
  // OnMatch when Match holds. A listener without its two objects is skipped (logged once).
  void Check();
  // Sends the method (stored as "OnMatch" when empty) to the listener object; none there is no error.
  void OnMatch();

 private:
  bool reported_ = false;
};

class Distance : public engine::Component {
 public:
  std::vector<DistanceListener> distanceListeners;

  void Update() override;
};
