#pragma once
// A shuttling train: waits stop_time at s, runs to e in total_time, waits, runs back, for ever.
// The ends are read every frame, so moving markers drag the path along.
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/transform.h"

class trainSimulate : public engine::Component {
 public:
  engine::Ref<engine::Transform> s, e;  // scene: the two ends
  float total_time = 0.f;               // seconds per run
  float stop_time = 0.f;                // seconds of each halt
  float time = 0.f;
  bool stop = false;  // halted
  bool go = false;    // running from s to e

  void Start() override;
  void Update() override;
};
