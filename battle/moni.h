#pragma once
// Scene marker without behaviour.
#include "engine/component.h"

class moni : public engine::Component {};
