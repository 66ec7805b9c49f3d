#pragma once
// Zb.Screens.ScreenHelper: screen fractions and grid cells. A grid cuts the screen into whole-pixel
// cells (the remainder dropped); counts below 1, or more cells than pixels, are refused with
// std::invalid_argument.
#include "engine/math.h"

namespace Zb::Screens {

class ScreenHelper {
 public:
  // The screen's width (height) in pixels times the fraction (0.5 = half).
  static float GetWidth(float percent);
  static float GetHeight(float percent);

  // (column, row) of the screen point, each truncated toward zero.
  static engine::Vector2 PartOfScreen(float x, float y, int xCount, int yCount);
  static engine::Vector2 PartOfScreen(const engine::Vector2& position, int xCount, int yCount);
  static engine::Vector2 PartOfScreen(float x, float y, const engine::Vector2& partCount);
  static engine::Vector2 PartOfScreen(const engine::Vector2& position, const engine::Vector2& partCount);
};

}  // namespace Zb::Screens
