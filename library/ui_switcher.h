#pragma once
// UISwitcher: shows and hides named panels, of which the one shown last is current, and named
// popups, which never become current. Lives on "_UI"; never lets a failure escape (each is
// logged and the operation ends).
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"

class UISwitcher : public engine::Component {
 public:
  // The live switcher, else the one on "_UI" (found or made).
  static engine::Ref<UISwitcher> GetInstance();
  static engine::Ref<UISwitcher>& sUISwitcher();

  std::vector<engine::Ref<engine::GameObject>> gameObjects;  // panels; grows by name lookups
  std::vector<engine::Ref<engine::GameObject>> popups;
  engine::Ref<engine::GameObject> last;     // current before `current`
  engine::Ref<engine::GameObject> current;  // the panel shown last

  void Awake() override;

  // Shows every panel of that name and hides every other one; a name no panel has is looked up in
  // the scene and kept as a panel when found.
  void Show(const std::string& name);
  void Hide(const std::string& name);
  void ShowPopup(const std::string& name);
  void HidePopup(const std::string& name);
  // Shows or hides one object, walking its descendants only when its state changes.
  void Show(const engine::Ref<engine::GameObject>& go, bool show);

 private:
  // The list's live entry of that name, else the scene's object, appended when found.
  static engine::Ref<engine::GameObject> Lookup(const std::string& name, std::vector<engine::Ref<engine::GameObject>>& list);
};
