#pragma once
// Scene marker without behaviour: tags effects placed against obstacles.
#include "engine/component.h"

class EffectWithObstacle : public engine::Component {};
