/*
 * Measures the distance between two objects on each update and sends the listener object a message
 * every time the chosen comparison with the limit holds.
 */
#include "library/distance.h"

#include "core/dev.h"
#include "engine/math.h"
#include "engine/transform.h"

float DistanceListener::GetDistance() const {
  return engine::Distance(listener->transform().position(), target->transform().position());
}

bool DistanceListener::Match(float dstDistance) const {
  const float measured = GetDistance();
  switch (distanceType) {
    case DistanceType::LARGE_THAN: return dstDistance < measured;
    case DistanceType::LESS_THAN: return measured < dstDistance;
    case DistanceType::EQUAL: return measured == dstDistance;
  }
  return false;
}

void DistanceListener::Check() {
  if (!listener || !target) {
    // Logs once per spell of missing objects; a check that finds both clears the flag again.
    if (!reported_)
      Dev::Log::E(std::string("Distance: a listener without its ") + (listener ? "target" : "listener object") +
                  " is skipped");
    reported_ = true;
    return;
  }
  reported_ = false;
  if (Match()) OnMatch();
}

void DistanceListener::OnMatch() {
  // The default is stored in the field, so later calls find a name set.
  if (listenerMethodName.empty()) listenerMethodName = "OnMatch";
  if (listener) listener->SendMessage(listenerMethodName);
}

void Distance::Update() {
  for (auto& l : distanceListeners) l.Check();
}
