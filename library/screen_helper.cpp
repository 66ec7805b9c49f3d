/*
 * Turns screen fractions into pixel lengths and screen points into grid cells, from the screen
 * size at the time of the call. The PartOfScreen forms that take vectors unpack them and end in
 * the first one, so the checks on the counts live there.
 */
#include "library/screen_helper.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/application.h"

namespace Zb::Screens {

float ScreenHelper::GetWidth(float percent) { return static_cast<float>(engine::Screen::width()) * percent; }
float ScreenHelper::GetHeight(float percent) { return static_cast<float>(engine::Screen::height()) * percent; }

engine::Vector2 ScreenHelper::PartOfScreen(float x, float y, int xCount, int yCount) {
  if (xCount < 1 || yCount < 1)
    throw std::invalid_argument("PartOfScreen: a grid of " + std::to_string(xCount) + " x " + std::to_string(yCount) +
                                " cells; use at least 1 x 1");
  const int cellWidth = engine::Screen::width() / xCount;
  const int cellHeight = engine::Screen::height() / yCount;
  // Has to come before the division below: 4000 columns on a 1920 px screen give a cell width of
  // 0.
  if (cellWidth == 0 || cellHeight == 0)
    throw std::invalid_argument("PartOfScreen: " + std::to_string(xCount) + " x " + std::to_string(yCount) +
                                " cells are smaller than a pixel on this screen");
  // With 480 px cells, x = 1000 gives 2.08, so column 2. Nothing clamps the result to the grid.
  return {std::trunc(x / static_cast<float>(cellWidth)), std::trunc(y / static_cast<float>(cellHeight))};
}

engine::Vector2 ScreenHelper::PartOfScreen(const engine::Vector2& position, int xCount, int yCount) {
  return PartOfScreen(position.x, position.y, xCount, yCount);
}

engine::Vector2 ScreenHelper::PartOfScreen(float x, float y, const engine::Vector2& partCount) {
  return PartOfScreen(x, y, static_cast<int>(partCount.x), static_cast<int>(partCount.y));
}

engine::Vector2 ScreenHelper::PartOfScreen(const engine::Vector2& position, const engine::Vector2& partCount) {
  return PartOfScreen(position.x, position.y, partCount);
}

}  // namespace Zb::Screens
