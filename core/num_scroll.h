#pragma once
// NumScroll: an integer on a label that rolls to a new value. A roll runs linearly in game time
// over `interval` seconds from the value shown; a new target during a roll starts a fresh roll
// from what is shown at that moment. The values shown are floored.
#include "engine/component.h"
#include "engine/ref.h"
#include "ui/label.h"

class NumScroll : public engine::Component {
 public:
  NumScroll() = default;

  // The label on the same object, taken at creation.
  engine::Ref<ui::Label> txt;
  // Where the running roll starts (the value shown while at rest).
  int num = 0;
  int target_num = 0;
  // The value shown now.
  int now_num = 0;
  // Seconds left of the running roll; 0 when none runs.
  float time = 0.f;
  // Length of a roll in seconds.
  float interval = 3.f;

  // Takes the label; an object without one loses this component (logged).
  void Awake() override;
  void Update() override;

  // Shows n at once and stops any roll.
  void setNum(int n);
  // Rolls to n; nothing when n is already the target. With an interval of 0 or less n shows at once.
  void changeNum(int n);

 private:
  void Show(int value);
};
