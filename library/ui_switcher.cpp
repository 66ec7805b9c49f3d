/*
 * Switches named panels and popups on and off and tracks the current and previous panel. The
 * name-based calls find objects in a list or in the scene and pass them to the object-based Show,
 * which alone changes visibility and the tracked panels.
 */
#include "library/ui_switcher.h"

#include <algorithm>
#include <exception>

#include "core/dev.h"
#include "core/game_object_extension.h"
#include "core/game_object_helper.h"
#include "library/named_instance.h"
#include "library/ui_utils.h"

namespace {

// Calls may be nested: an inner guard logs its own failure and the outer work goes on.
template <class F>
void Guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Dev::Log::E(std::string("UISwitcher.") + what + ": " + e.what());
  } catch (...) {
    Dev::Log::E(std::string("UISwitcher.") + what + " failed");
  }
}

}  // namespace

engine::Ref<UISwitcher>& UISwitcher::sUISwitcher() { return Zb::NamedInstance<UISwitcher>::Slot(); }

engine::Ref<UISwitcher> UISwitcher::GetInstance() { return Zb::NamedInstance<UISwitcher>::Get(Zb::UI::UIUtils::UI); }

void UISwitcher::Awake() { sUISwitcher() = engine::Ref<UISwitcher>(this); }

engine::Ref<engine::GameObject> UISwitcher::Lookup(const std::string& name,
                                                   std::vector<engine::Ref<engine::GameObject>>& list) {
  auto go = GameObjectHelper::GetGameObject(name, list);
  // A miss appends the scene's answer, none included: a name that finds nothing keeps no entry.
  if (!go && !list.empty()) list.pop_back();
  return go;
}

void UISwitcher::Show(const std::string& name) {
  Guarded("Show", [&] {
    bool found = false;
    // Showing a panel may run code that shows others: walk a copy.
    const auto panels = gameObjects;
    for (const auto& entry : panels) {
      // A guard for each entry, so one panel that throws does not keep the rest from being
      // switched.
      Guarded("Show", [&] {
        if (!entry || entry->name().empty()) return;
        const bool match = entry->name() == name;
        found = found || match;
        Show(entry, match);
      });
    }
    // Reached after all listed panels were hidden, so an unknown name leaves them hidden and
    // current unchanged.
    if (!found) Show(Lookup(name, gameObjects), true);
  });
}

void UISwitcher::Hide(const std::string& name) {
  Guarded("Hide", [&] { Show(Lookup(name, gameObjects), false); });
}

void UISwitcher::ShowPopup(const std::string& name) {
  Guarded("ShowPopup", [&] { Show(Lookup(name, popups), true); });
}

void UISwitcher::HidePopup(const std::string& name) {
  Guarded("HidePopup", [&] { Show(Lookup(name, popups), false); });
}

void UISwitcher::Show(const engine::Ref<engine::GameObject>& go, bool show) {
  Guarded("Show", [&] {
    if (!go) return;
    // Only showing something that is not in the popup list moves current; hiding never does.
    if (show && std::find(popups.begin(), popups.end(), go) == popups.end()) {
      // Showing home, shop and shop again leaves last at home, not shop.
      if (go != current) last = current;
      current = go;
    }
    // When the state already matches, descendants keep their own states instead of being forced to
    // the parent's.
    if (go->activeSelf() != show) GameObjectExtension::SetActiveRecursive(go, show);
  });
}
