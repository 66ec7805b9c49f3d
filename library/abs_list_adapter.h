#pragma once
// Zb.UI.AbsListAdapter<T>: keeps one view (a child object) per item, made on demand and reused:
// a shorter list hides the surplus views, a longer one shows them again before making new ones.
// Views are named after the item type and their index ("Mission007", "Mission1234"); a subclass
// fills each view from its item in ResetView. It is also a wrapping cursor over the items.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/dev.h"
#include "core/game_object_extension.h"
#include "engine/component.h"
#include "engine/coroutine.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "engine/transform.h"
#include "library/list_cursor.h"
#include "library/storage/reflection.h"

namespace Zb::UI {

template <class T>
class AbsListAdapter : public engine::Component, public ListCursor<T> {
 public:
  using View = engine::Ref<engine::GameObject>;

  std::vector<View> views;  // one per index

  const std::vector<View>& Views() const { return views; }
  void Views(std::vector<View> value) { views = std::move(value); }
  int GetViewCount() const { return static_cast<int>(views.size()); }

  // The parent of the views.
  virtual engine::Transform& GetTransform() { return transform(); }
  // None outside 0 to view count - 1.
  virtual View GetView(int index) const {
    return index >= 0 && index < GetViewCount() ? views[static_cast<std::size_t>(index)] : View{};
  }
  // An existing view is shown again with its descendants; the one just past the end is made. Any
  // other index has no view (logged when past the end).
  virtual View GetOrNewView(int index) {
    if (index < 0) return {};
    View view;
    if (index < GetViewCount()) {
      view = views[static_cast<std::size_t>(index)];
      GameObjectExtension::SetActiveRecursive(view, true);
    } else if (index == GetViewCount()) {
      view = newView();
      AddView(index, view);
    } else {
      Dev::Log::E("AbsListAdapter: no view " + std::to_string(index) + " past the end of " +
                  std::to_string(GetViewCount()));
      return {};
    }
    if (view) view->name(ViewName(index));
    return view;
  }
  // Rebuilds every view at once; a failure for one index is logged and the next follows.
  virtual void Reset() {
    const int count = this->GetItemCount();
    for (int i = 0; i < count; ++i) ResetOne(i);
    for (int i = count; i < GetViewCount(); ++i) RemoveView(i);
  }
  // The same, one item per frame, then the surplus views from the last down, one per frame.
  virtual engine::Coroutine ResetC() {
    for (int i = 0; i < this->GetItemCount(); ++i) {
      ResetOne(i);
      co_yield engine::NextFrame{};
    }
    for (int i = GetViewCount() - 1; i >= this->GetItemCount(); --i) {
      RemoveView(i);
      co_yield engine::NextFrame{};
    }
  }
  // A new empty object at the origin (a subclass may copy a template instead).
  virtual View newView() { return engine::GameObject::Create("GameObject"); }
  virtual void ResetView(int index, View view) = 0;

  void AddView(View view) { AddView(GetViewCount(), std::move(view)); }
  // Places the view under GetTransform with a zero local pose, inserts it at `index` and names it;
  // nothing for a view already listed, an absent view or an index past the end (logged).
  void AddView(int index, View view) {
    if (!view || std::find(views.begin(), views.end(), view) != views.end()) return;
    if (index < 0 || index > GetViewCount()) {
      Dev::Log::E("AbsListAdapter: no place " + std::to_string(index) + " for a view among " +
                  std::to_string(GetViewCount()));
      return;
    }
    auto& t = view->transform();
    t.SetParent(&GetTransform(), false);
    t.localPosition(engine::Vector3(0.f));
    t.localRotation(engine::Quaternion(1.f, 0.f, 0.f, 0.f));
    t.localScale(engine::Vector3(1.f));
    views.insert(views.begin() + index, view);
    view->name(ViewName(index));
  }
  // Hides the view with its descendants; it stays listed for reuse.
  void RemoveView(int index) {
    if (index >= 0 && index < GetViewCount())
      GameObjectExtension::SetActiveRecursive(views[static_cast<std::size_t>(index)], false);
  }

  static std::string ViewName(int index) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", index);
    return sys::TypeOf<T>().Name() + digits;
  }

 private:
  void ResetOne(int index) {
    try {
      View view = GetOrNewView(index);
      ResetView(index, view);
    } catch (const std::exception& e) {
      Dev::Log::E(e);
    } catch (...) {
      Dev::Log::E("AbsListAdapter: view " + std::to_string(index) + " failed");
    }
  }
};

}  // namespace Zb::UI
