#pragma once
// NotShow: a marker without behaviour. The recursive show of the screen controllers switches a
// marked object on and leaves everything below it as it was.
#include "engine/component.h"

class NotShow : public engine::Component {
 public:
  NotShow() = default;
  NotShow(const NotShow&) = default;
  // Out of line so that every user links not_show.cpp, which registers the type name.
  ~NotShow() override;
};
