#pragma once
// UIAtlasGroup: an atlas kind of the makers' that adds nothing to the toolkit's atlas.
#include "ui/sprite.h"

class UIAtlasGroup : public ui::Atlas {
 public:
  UIAtlasGroup() = default;
};
