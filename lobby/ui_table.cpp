/*
 * Sorts a table's children by name, lays them out a few frames after a request and then brings the
 * surrounding scroll panel into place. A request restarts a frame count; LateUpdate waits it out,
 * lays out the table, switches itself off and goes on to AfterLayout. That step straightens the
 * items and, where a centring component sits beside the table, lets it scroll the panel. Centring
 * measures the items' corners, so it has to follow the layout. Its moves to an item go through
 * LineUp, which springs the panel to its target.
 */
#include "lobby/ui_table.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "content/my_environment.h"
#include "core/dev.h"
#include "engine/game_object.h"
#include "lobby/lobby_widgets.h"
#include "lobby/ship_items.h"
#include "ui/anchor.h"
#include "ui/panel.h"
#include "ui/scroll_view.h"
#include "ui/widget.h"

// --- Collation --------------------------------------------------------------------------------

namespace {

// A failed creation is remembered as well: the pointer then stays null for the rest of the process
// and the error is logged once.
icu::Collator* Collator() {
  // One collator for the process; built once, on the main thread, like every list layout.
  static std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("en", "US"), status));
    if (U_FAILURE(status)) {
      Dev::Log::E(std::string("UITable: no collator for en_US (") + u_errorName(status) + "); names sort by bytes");
      c.reset();
    }
    return c;
  }();
  return collator.get();
}

}  // namespace

// Returns -1, 0 or 1. Collation puts "a" before "B", whereas the byte order used as a fallback,
// without a collator or after a failed comparison, puts "B" first.
int CollateNames(std::string_view a, std::string_view b) {
  if (icu::Collator* c = Collator()) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        c->compare(icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size()))),
                   icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size()))), status);
    if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

// --- UITable ----------------------------------------------------------------------------------

bool UITable::SortByName(const engine::Transform* a, const engine::Transform* b) {
  return CollateNames(a->gameObject().name(), b->gameObject().name()) < 0;
}

// The stable sort keeps children whose names collate as equal in their existing order, so a
// repeated layout does not shuffle them.
void UITable::Sort(std::vector<engine::Transform*>& list) { std::stable_sort(list.begin(), list.end(), SortByName); }

void UITable::repositionNow(bool value) {
  ui::Table::repositionNow(value);
  if (!value) return;
  // A new request during the wait starts the wait again.
  count = 0;
  if (auto centre = GetComponent<UICenterOnChild>()) centre->enabled(true);
}

void UITable::OnEnable() {
  if (enabled_once_) return;
  enabled_once_ = true;
  Init();
  if (!GetComponent<NGUIEnableAlpha>()) AddComponent<NGUIEnableAlpha>();
}

void UITable::LateUpdate() {
  if (!repositionNow()) {
    enabled(false);
    return;
  }
  // An anchor that is still enabled on the parent holds the count back, so the layout waits until
  // the anchor has finished.
  if (engine::Transform* parent = transform().parent())
    if (auto anchor = parent->gameObject().GetComponent<ui::Anchor>(); anchor && anchor->enabled()) return;
  // The first two passes only count; the third one lays out.
  if (++count <= 2) return;
  Reposition();
  enabled(false);
  AfterLayout();
}

void UITable::AfterLayout() {
  auto centre = GetComponent<UICenterOnChild>();
  const std::vector<engine::Transform*> items = GetChildList();
  if (centre) {
    centre->enabled(true);
    if (locked) {
      engine::Transform* parent = transform().parent();
      // With columns the list is vertical: each item keeps its y and goes to x = 0. With 0 columns
      // it is one row: each item keeps its x and takes the y of the first.
      if (columns != 0) {
        transform().localPosition(engine::Vector3(0.f, 125.f, 0.f));
        for (engine::Transform* c : items) c->localPosition(engine::Vector3(0.f, c->localPosition().y, 0.f));
        if (parent) ui::SpringPanel::Begin(parent->gameObject(), engine::Vector3(0.f, -33.f, 0.f), 8.f);
      } else {
        transform().localPosition(engine::Vector3(0.f));
        const float y = items.empty() ? 0.f : items.front()->localPosition().y;
        for (engine::Transform* c : items) c->localPosition(engine::Vector3(c->localPosition().x, y, 0.f));
        // A spring still running from an earlier move would pull the panel away again.
        if (parent)
          if (auto spring = parent->gameObject().GetComponent<ui::SpringPanel>()) spring->enabled(false);
      }
      if (parent) {
        if (auto panel = parent->gameObject().GetComponent<ui::Panel>()) panel->alpha(1.f);
        if (!parent->gameObject().activeSelf()) gameObject().SetActive(false);
      }
    }
    // Comes after the items have been moved, because Recenter2 measures where they are.
    if (centre->enableMove) centre->Recenter2();
  } else if (columns == 1) {
    transform().localPosition(engine::Vector3(0.f, transform().localPosition().y, 0.f));
    for (engine::Transform* c : items) c->localPosition(engine::Vector3(0.f, c->localPosition().y, 0.f));
  }
}

// --- UICenterOnChild --------------------------------------------------------------------------

void UICenterOnChild::OnEnable() {
  if (enableMove) Recenter2();
  // Recenter2 binds the scroll view itself, so this matters when enableMove is off.
  if (!scrollView()) BindScrollView();
}

void UICenterOnChild::Recenter() {
  if (!scrollView() && !BindScrollView()) return;
  EdgeSnap(false);
}

void UICenterOnChild::CenterOn(engine::Transform& target) {
  if (!scrollView() && !BindScrollView()) return;
  auto panel = scrollView()->panel();
  if (!panel) return;
  const ui::Corners c = panel->worldCorners();
  LineUp(&target, (c[0] + c[2]) * 0.5f, 0, false);
}

// Works in two steps: a list of ships is first scrolled to the selected ship, then any list is
// snapped at its edges without a glide. The first child alone decides whether it is a ship list.
void UICenterOnChild::Recenter2() {
  if (!scrollView() && !BindScrollView()) return;
  auto panel = scrollView()->panel();
  auto table = GetComponent<UITable>();
  if (!panel || !table || transform().childCount() == 0) return;
  engine::Transform* parent = transform().parent();
  engine::Transform& first = transform().GetChild(0);
  if (first.gameObject().GetComponent<NGUIShipItem>() && parent) {
    const int selected = Korvel::Constant::MyEnvironment::GetInstance().Ship();
    bool matched = false;
    for (engine::Transform* child : transform().children()) {
      auto item = child->gameObject().GetComponent<NGUIShipItem>();
      if (!item || item->num != selected) continue;
      matched = true;
      if (auto p = parent->gameObject().GetComponent<ui::Panel>()) {
        // The clip window stays put while the panel scrolls: the selected item goes to its
        // middle, where a panel whose clip region is centred on its origin would put it.
        const ui::Corners c = p->worldCorners();
        const engine::Vector3 from = child->position();
        const engine::Vector3 to((c[0].x + c[2].x) * 0.5f, from.y, from.z);
        engine::Transform* space = parent->parent();
        // Both points are converted before subtracting, so the difference is in the units of the
        // space the panel sits in. With a window from x = -4 to 4 and the item at 3, the unscaled
        // result is -3.
        const engine::Vector3 d = space ? space->InverseTransformPoint(to) - space->InverseTransformPoint(from) : to - from;
        p->Scroll(engine::Vector3(d.x, 0.f, 0.f));
      } else {
        // Without a panel the parent takes the opposite of the item's x: an item at 240 moves it
        // to -240, and the two cancel out.
        parent->localPosition(engine::Vector3(-child->localPosition().x, parent->localPosition().y, 0.f));
      }
    }
    if (!matched) {
      // Far to the right, out of view: the list does not hold the selected ship.
      const engine::Vector3 world(500.f, parent->position().y, 0.f);
      const engine::Vector3 local = parent->parent() ? parent->parent()->InverseTransformPoint(world) : world;
      if (auto p = parent->gameObject().GetComponent<ui::Panel>())
        p->Scroll(local - parent->localPosition());
      else
        parent->position(world);
    }
  }
  EdgeSnap(true);
}

// Decides which end of the list to align. It measures in world units along one axis, horizontal
// whenever the view can move that way, and leaves the actual move to LineUp.
void UICenterOnChild::EdgeSnap(bool instant) {
  const engine::Ref<ui::ScrollView>& view = scrollView();
  auto panel = view ? view->panel() : engine::Ref<ui::Panel>();
  auto table = GetComponent<UITable>();
  if (!panel || !table) {
    if (!table) Dev::Log::E("UICenterOnChild on " + gameObject().name() + " needs a UITable beside it");
    return;
  }
  const int axis = view->canMoveHorizontally() ? 0 : 1;
  ui::Corners c = panel->worldCorners();
  // Measured before the padding is taken off, so the later test for a list that fits uses the
  // whole window.
  const float full = c[2][axis] - c[0][axis];
  // The scale turns the table's padding into world units: a padding of 20 at scale 0.01 takes 0.1
  // off each end.
  const float pad = table->padding[axis] * 0.5f * table->transform().lossyScale()[axis];
  c[2][axis] -= pad;
  c[0][axis] += pad;
  // The remaining momentum shifts the point that items are compared with. It is then cleared, so
  // that the old scroll does not work against the new move.
  const engine::Vector3 pick = c[2] - view->currentMomentum * (view->momentumAmount * 0.1f);
  view->currentMomentum = engine::Vector3(0.f);

  engine::Transform* first = nullptr;
  engine::Transform* closest = nullptr;
  // The starting extremes give way to the first item measured. Children without a widget are left
  // out.
  float first_w0 = std::numeric_limits<float>::max();
  float last_w2 = std::numeric_limits<float>::lowest();
  float best = std::numeric_limits<float>::max();
  engine::Vector3 offset(0.f);
  for (engine::Transform* child : transform().children()) {
    auto w = child->gameObject().GetComponent<ui::Widget>();
    if (!w) continue;
    const ui::Corners wc = w->worldCorners();
    if (wc[0][axis] < first_w0) {
      first_w0 = wc[0][axis];
      first = child;
    }
    last_w2 = std::max(last_w2, wc[2][axis]);
    const float d = engine::SqrMagnitude(wc[2] - pick);
    if (d < best) {
      best = d;
      closest = child;
      // How far the list would have to move for this item's corner 2 to land on the picked point.
      offset = pick - wc[2];
    }
  }
  // No child has a widget, so there is nothing to align and the panel stays put.
  if (!first) return;
  // Take a window from 0 to 100, no padding or momentum, and three items of 40. Starting at 30,
  // the nearest end is 110 and the offset -10; the list would begin at 20 and leave a gap, so the
  // first item goes to 0. Starting at -30, the nearest end is 90 and the offset 10; the list would
  // begin at -20, so that item's end goes to 100. A list shorter than the window also aligns its
  // first item.
  if (c[0][axis] <= first_w0 + offset[axis] || last_w2 - first_w0 <= full)
    LineUp(first, c[0], 0, instant);
  else
    LineUp(closest, c[2], 2, instant);
}

// Moves the panel so that the given corner of the target's widget lands on a world point. Without
// a target, widget or panel it clears the centred object and moves nothing.
void UICenterOnChild::LineUp(engine::Transform* target, const engine::Vector3& point, int corner, bool instant) {
  const engine::Ref<ui::ScrollView>& view = scrollView();
  auto panel = view ? view->panel() : engine::Ref<ui::Panel>();
  auto widget = target ? target->gameObject().GetComponent<ui::Widget>() : engine::Ref<ui::Widget>();
  if (!target || !panel || !widget) {
    SetCentered({});
    return;
  }
  SetCentered(engine::Ref<engine::GameObject>(&target->gameObject()));
  const engine::Transform& pt = panel->transform();
  // The distance is taken in the panel's own space and subtracted from its position: a corner at x
  // = 30 meant for x = 0 moves the panel by -30.
  engine::Vector3 d = pt.InverseTransformPoint(widget->worldCorners()[static_cast<std::size_t>(corner)]) -
                      pt.InverseTransformPoint(point);
  // An axis the view may not scroll keeps its position, even if the corner is off along it.
  if (!view->canMoveHorizontally()) d.x = 0.f;
  if (!view->canMoveVertically()) d.y = 0.f;
  d.z = 0.f;
  const engine::Vector3 to = pt.localPosition() - d;
  auto spring = ui::SpringPanel::Begin(panel->gameObject(), to, springStrength);
  engine::Ref<UICenterOnChild> self(this);
  // Added before the instant Finish below, so that a move without a glide can report its end too.
  spring->onFinished.Add([self] {
    if (self) self->onFinished();
  });
  if (instant) spring->Finish();
}
