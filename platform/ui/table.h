#pragma once
// Layout of a list's children: ui::Table (rows and columns sized by the children's widgets) and
// ui::Grid (fixed cells). Both lay out at their Start and then switch themselves off; a layout
// asked for later with repositionNow(true) happens in that frame's LateUpdate (the request also
// switches the component on), after which it switches off again.
//
// The children laid out are the direct children of the component's object in child order (by name
// with `sorted`), the inactive ones left out with hideInactive. Only their local x and y change.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "ui/callback.h"
#include "ui/panel.h"

namespace ui {

class LayoutGroup : public engine::Component {
 public:
  LayoutGroup() = default;

  bool sorted = false;
  bool hideInactive = true;
  // After a layout, keep the content inside the scroll view above (when there is one).
  bool keepWithinPanel = false;
  // After every layout.
  Callback<> onReposition;

  bool repositionNow() const { return reposition_; }
  // true asks for a layout in this frame's LateUpdate and switches the component on.
  virtual void repositionNow(bool value);
  // The children to lay out, in layout order.
  virtual std::vector<engine::Transform*> GetChildList();
  // Lays out now.
  virtual void Reposition();

  // Plain name order (byte order of the names).
  static bool SortByName(const engine::Transform* a, const engine::Transform* b);

  void Start() override;
  void LateUpdate() override;

 protected:
  // Finds the panel above; run once, before the first layout.
  virtual void Init();
  virtual void Sort(std::vector<engine::Transform*>& list);
  // Places the children; the children's list is in layout order.
  virtual void Layout(const std::vector<engine::Transform*>& list) = 0;

  engine::Ref<Panel> panel_;
  bool initialised_ = false;
  bool reposition_ = false;
  // The children of the last layout.
  std::vector<engine::Ref<engine::Transform>> children_;
};

enum class TableDirection { Down, Up };

// Children fill rows of `columns` cells (0: a single row). A column is as wide as its widest child
// and a row as high as its highest; every cell has `padding` on each side. A child's left edge
// lines up with its cell's left edge; vertically it is centred in its row. Rows go down from the
// table's origin (or up with TableDirection::Up). A child's size is the box around the widgets
// below it (inactive ones included when hideInactive is off).
class Table : public LayoutGroup {
 public:
  Table() = default;

  int columns = 0;
  TableDirection direction = TableDirection::Down;
  engine::Vector2 padding{0.f};

 protected:
  void Layout(const std::vector<engine::Transform*>& list) override;
};

enum class GridArrangement { Horizontal, Vertical };

// Child i sits in cell (column, row) = (i mod maxPerLine, i div maxPerLine) (the other way round
// for a vertical grid; maxPerLine 0 is one line), at (column x cellWidth, -row x cellHeight).
class Grid : public LayoutGroup {
 public:
  Grid() = default;

  GridArrangement arrangement = GridArrangement::Horizontal;
  float cellWidth = 200.f;
  float cellHeight = 200.f;
  int maxPerLine = 0;

 protected:
  void Layout(const std::vector<engine::Transform*>& list) override;
};

}  // namespace ui
