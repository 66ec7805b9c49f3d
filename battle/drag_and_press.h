#pragma once
// DragAndPress: marks a touch control of a screen controller. At its creation the controller binds
// its press handler to every marked control below it whose `press` is set and its drag handler to
// those whose `drag` is set; the controls are told apart by their object names.
#include "engine/component.h"

class DragAndPress : public engine::Component {
 public:
  DragAndPress() = default;

  bool press = true;
  bool drag = true;
};
