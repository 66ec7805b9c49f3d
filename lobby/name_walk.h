#pragma once
// Widget binding by object name: a panel walks its own object and every descendant (inactive
// ones included) and tests each name against fixed texts; where several objects match, the one
// visited last wins. PreOrder visits an object before its children, ChildrenFirst after them.
#include <functional>
#include <string_view>

#include "engine/game_object.h"
#include "engine/ref.h"

namespace lobby {

enum class Order { PreOrder, ChildrenFirst };

void Walk(engine::GameObject& root, Order order, const std::function<void(engine::GameObject&)>& visit);
// Only the descendants, not the root itself.
void WalkBelow(engine::GameObject& root, Order order, const std::function<void(engine::GameObject&)>& visit);

inline bool Has(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }
inline bool Begins(std::string_view name, std::string_view part) { return name.substr(0, part.size()) == part; }
inline bool Ends(std::string_view name, std::string_view part) {
  return name.size() >= part.size() && name.substr(name.size() - part.size()) == part;
}

// The component W of the object, or none (a binding to an object without the widget binds none).
template <class W>
engine::Ref<W> Take(engine::GameObject& go) {
  return go.GetComponent<W>();
}
inline engine::Ref<engine::GameObject> Self(engine::GameObject& go) { return engine::Ref<engine::GameObject>(&go); }

// Active in the hierarchy (false for none).
inline bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }
// Sets the object's own active flag; none is ignored.
inline void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace lobby
