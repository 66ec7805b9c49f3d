#pragma once
// zBUITag: a mark the makers' tools put on widgets; nothing in the game reads it.
#include "engine/component.h"

class zBUITag : public engine::Component {
 public:
  zBUITag() = default;
  bool editable = true;
};
