/*
 * Collects an object's children, optionally sorts them, and places them in table or grid cells.
 * Start and LateUpdate both go through Reposition, which builds the list, hands it to the
 * subclass's Layout, then adjusts the scroll view above and notifies listeners. The component is
 * switched off after either one, so an idle list costs no per-frame work.
 */
#include "ui/table.h"

#include <algorithm>

#include "engine/game_object.h"
#include "ui/scroll_view.h"
#include "ui/widget.h"

namespace ui {

// --- LayoutGroup -------------------------------------------------------------------------------

void LayoutGroup::repositionNow(bool value) {
  reposition_ = value;
  if (value) enabled(true);
}

bool LayoutGroup::SortByName(const engine::Transform* a, const engine::Transform* b) {
  // Names compare as text, so "item10" comes before "item2"; pad the numbers where order matters.
  return a->gameObject().name() < b->gameObject().name();
}

// A stable sort keeps children of equal name in child order, so repeated layouts do not swap them.
void LayoutGroup::Sort(std::vector<engine::Transform*>& list) { std::stable_sort(list.begin(), list.end(), SortByName); }

std::vector<engine::Transform*> LayoutGroup::GetChildList() {
  std::vector<engine::Transform*> list;
  for (engine::Transform* child : transform().children()) {
    const engine::GameObject& g = child->gameObject();
    // An object being destroyed can still be among the children; skipping it keeps it from taking
    // up a cell.
    if (g.destroying()) continue;
    if (hideInactive && !g.activeSelf()) continue;
    list.push_back(child);
  }
  if (sorted) Sort(list);
  return list;
}

void LayoutGroup::Init() {
  initialised_ = true;
  panel_ = Panel::Find(transform());
}

void LayoutGroup::Reposition() {
  // Reposition can be called before Start has run, so it initialises on demand.
  if (!initialised_) Init();
  reposition_ = false;
  const std::vector<engine::Transform*> list = GetChildList();
  children_.assign(list.begin(), list.end());
  // Table::Layout divides by a column count that may come from the list size, so an empty list
  // must not reach it. The steps below still run.
  if (!list.empty()) Layout(list);
  // Runs after Layout because the view has to measure the children's new positions; listeners are
  // called last and see the final placement.
  if (keepWithinPanel)
    if (auto view = gameObject().GetComponentInParent<ScrollView>()) view->RestrictWithinBounds(true);
  onReposition();
}

void LayoutGroup::Start() {
  Init();
  Reposition();
  enabled(false);
}

void LayoutGroup::LateUpdate() {
  if (reposition_) Reposition();
  enabled(false);
}

// --- Table -------------------------------------------------------------------------------------

namespace {

// Edges of a child's widgets as offsets from the child's position; a child with no enabled widget
// keeps the zero box and adds no width or height.
struct Box {
  float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
};

// The widgets below `child`, in the table's space, relative to the child's own position.
Box RelativeBox(const engine::Transform& table, const engine::Transform& child, bool include_inactive) {
  bool any = false;
  Box b;
  const engine::Vector3 origin = child.localPosition();
  for (auto& w : child.gameObject().GetComponentsInChildren<Widget>(include_inactive)) {
    if (!w->enabled()) continue;
    for (const auto& corner : w->worldCorners()) {
      const engine::Vector3 p = table.InverseTransformPoint(corner) - origin;
      // The first corner seeds the box, so it does not stretch to include the child's origin when
      // the widgets lie off to one side.
      if (!any) {
        b = {p.x, p.y, p.x, p.y};
        any = true;
      } else {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
      }
    }
  }
  return b;
}

}  // namespace

void Table::Layout(const std::vector<engine::Transform*>& list) {
  const std::size_t n = list.size();
  const std::size_t cols = columns > 0 ? static_cast<std::size_t>(columns) : n;
  // Rounds up so a part-filled last row counts: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
  const std::size_t rows = (n + cols - 1) / cols;
  std::vector<Box> boxes(n);
  std::vector<float> col_width(cols, 0.f), row_height(rows, 0.f);
  // All boxes are measured before any child moves, since a cell's place depends on the largest
  // child in the columns and rows before it.
  for (std::size_t i = 0; i < n; ++i) {
    boxes[i] = RelativeBox(transform(), *list[i], !hideInactive);
    col_width[i % cols] = std::max(col_width[i % cols], boxes[i].width());
    row_height[i / cols] = std::max(row_height[i / cols], boxes[i].height());
  }
  std::vector<float> col_left(cols, 0.f), row_start(rows, 0.f);
  for (std::size_t c = 1; c < cols; ++c) col_left[c] = col_left[c - 1] + col_width[c - 1] + padding.x * 2.f;
  for (std::size_t r = 1; r < rows; ++r) row_start[r] = row_start[r - 1] + row_height[r - 1] + padding.y * 2.f;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t c = i % cols, r = i / cols;
    const Box& b = boxes[i];
    // Distance from the row's start to its middle. With padding.y 5 and rows 40 and 60 high, row 1
    // starts at 50 and its centre is 50 + 5 + 30 = 85, so y is -85 going down.
    const float half = padding.y + row_height[r] * 0.5f;
    const float centre = direction == TableDirection::Down ? -(row_start[r] + half) : row_start[r] + half;
    engine::Vector3 pos = list[i]->localPosition();
    // Subtracting the box's left edge lines up the widgets, not the child's origin: a box from -50
    // to 50 puts the origin 50 right of the padded edge.
    pos.x = col_left[c] + padding.x - b.x0;
    pos.y = centre - (b.y0 + b.y1) * 0.5f;
    list[i]->localPosition(pos);
  }
}

// --- Grid --------------------------------------------------------------------------------------

void Grid::Layout(const std::vector<engine::Transform*>& list) {
  const std::size_t per_line = maxPerLine > 0 ? static_cast<std::size_t>(maxPerLine) : list.size();
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::size_t col = i % per_line, row = i / per_line;
    // With maxPerLine 3, child 5 is column 2, row 1; a vertical grid swaps them to column 1, row
    // 2, which 200 x 200 cells place at (200, -400).
    if (arrangement == GridArrangement::Vertical) std::swap(col, row);
    engine::Vector3 pos = list[i]->localPosition();
    pos.x = static_cast<float>(col) * cellWidth;
    pos.y = -static_cast<float>(row) * cellHeight;
    list[i]->localPosition(pos);
  }
}

}  // namespace ui
