#pragma once
// Zb.UI.AbsListSelector<T>: a scene component that is a wrapping cursor over a list of items,
// without views.
#include "engine/component.h"
#include "library/list_cursor.h"

namespace Zb::UI {

template <class T>
class AbsListSelector : public engine::Component, public ListCursor<T> {};

}  // namespace Zb::UI
