#pragma once
// UITable and UICenterOnChild: the toolkit's table and centring with the menu's changes.
//
// UITable lays out only when asked (repositionNow(true)): it waits while its parent's anchor is
// still placing the list, then three more frames, lays out, and switches itself off. With a
// UICenterOnChild beside it, a `locked` table then fixes its own position and lines its items up
// (a centred column, or one row), and the centring places the list on the selected ship. Names
// sort with a culture-aware collator (a fixed locale), so "main_ship_3_09_button" comes before
// "main_ship_310_button", which byte order would put first.
//
// UICenterOnChild snaps to an edge instead of centring: after a drag the item nearest the end
// edge lines up with it, unless that would leave a gap at the start or the content is shorter
// than the view; then the first item lines up with the start edge.
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "ui/center_on_child.h"
#include "ui/table.h"

class UITable : public ui::Table {
 public:
  UITable() = default;

  // After a delayed layout, fix the list's own position and line its items up.
  bool locked = false;
  // Frames counted since the last layout request.
  int count = 0;

  using ui::Table::repositionNow;
  void repositionNow(bool value) override;
  std::vector<engine::Transform*> children() { return GetChildList(); }
  // Culture-aware order of the two objects' names.
  static bool SortByName(const engine::Transform* a, const engine::Transform* b);

  void OnEnable() override;
  void Start() override {}
  void LateUpdate() override;

 protected:
  void Sort(std::vector<engine::Transform*>& list) override;

 private:
  void AfterLayout();
  bool enabled_once_ = false;
};

// Culture-aware comparison of two UTF-8 texts (a fixed locale); below 0, 0 or above 0.
int CollateNames(std::string_view a, std::string_view b);

class UICenterOnChild : public ui::CenterOnChild {
 public:
  UICenterOnChild() = default;

  // Place the list on the selected ship whenever enabled and after each delayed layout.
  bool enableMove = true;

  // Edge snap with the panel's spring (the end of a drag).
  void Recenter() override;
  // Placement on the selected ship, then edge snap at once.
  void Recenter2();
  // Lines target's corner 0 up with the centre of the panel's area, with the spring.
  void CenterOn(engine::Transform& target);

  void OnEnable() override;

 private:
  void EdgeSnap(bool instant);
  // Moves the panel so that corner `corner` of the target's widget sits on `point`.
  void LineUp(engine::Transform* target, const engine::Vector3& point, int corner, bool instant);
};
