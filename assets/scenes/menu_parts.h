#pragma once
// Small builders of the menu scenes' widgets. Positions are screen pixels relative to the
// parent; the menu scenes keep every clickable widget of a page on its own spot, so that no
// widget covers another that shows with it.
#include <string>

#include "engine/game_object.h"
#include "engine/ref.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace assets::menu {

// A plain object.
engine::Ref<engine::GameObject> Group(engine::GameObject& parent, const std::string& name, float x = 0.f, float y = 0.f);
// A panel object (ui::Panel) with a depth, for pages and popups that must lie above others.
engine::Ref<engine::GameObject> Page(engine::GameObject& parent, const std::string& name, int depth);
// A sprite without a collider.
engine::Ref<ui::Sprite> Picture(engine::GameObject& parent, const std::string& name, const std::string& sprite,
                                float x = 0.f, float y = 0.f, int w = 60, int h = 60);
engine::Ref<ui::Label> Text(engine::GameObject& parent, const std::string& name, const std::string& text = {},
                            float x = 0.f, float y = 0.f);
// A clickable widget: a sprite with a box collider of its size and the game's click forwarder.
engine::Ref<engine::GameObject> Clickable(engine::GameObject& parent, const std::string& name, float x, float y,
                                          int w = 120, int h = 60);
// The same with a ui::Button (sprite looks, disabled state).
engine::Ref<engine::GameObject> ImageButton(engine::GameObject& parent, const std::string& name, float x, float y,
                                            int w = 120, int h = 60);
// A touch target without the click forwarder (a toggle's widget, a flag picture).
engine::Ref<engine::GameObject> Touchable(engine::GameObject& parent, const std::string& name, float x, float y,
                                          int w = 80, int h = 50);
// A stretch-driven bar: a sprite with a ui::Stretch.
engine::Ref<engine::GameObject> Bar(engine::GameObject& parent, const std::string& name);
// Marks the object with NotShow, so the recursive show of its page leaves its children alone.
void KeepChildren(engine::GameObject& go);

}  // namespace assets::menu
