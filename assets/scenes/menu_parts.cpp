/*
 * Builds menu widgets in small layers, each adding to what the one before returns. Group makes a
 * named child at a local position, Touchable gives it a sprite and a collider, Clickable adds the
 * click forwarder and ImageButton a button. Page, Picture, Text and Bar start from Group too.
 */
#include "assets/scenes/menu_parts.h"

#include "core/ngui_click.h"
#include "engine/physics.h"
#include "lobby/not_show.h"
#include "ui/anchor.h"
#include "ui/button.h"
#include "ui/panel.h"

namespace assets::menu {

using engine::GameObject;
using engine::Ref;

Ref<GameObject> Group(GameObject& parent, const std::string& name, float x, float y) {
  auto go = GameObject::Create(name, &parent.transform());
  go->transform().localPosition(engine::Vector3(x, y, 0.f));
  return go;
}

Ref<GameObject> Page(GameObject& parent, const std::string& name, int depth) {
  auto go = Group(parent, name);
  go->AddComponent<ui::Panel>()->depth(depth);
  return go;
}

Ref<ui::Sprite> Picture(GameObject& parent, const std::string& name, const std::string& sprite, float x, float y, int w,
                        int h) {
  auto s = Group(parent, name, x, y)->AddComponent<ui::Sprite>();
  s->spriteName(sprite);
  s->SetDimensions(w, h);
  return s;
}

Ref<ui::Label> Text(GameObject& parent, const std::string& name, const std::string& text, float x, float y) {
  auto l = Group(parent, name, x, y)->AddComponent<ui::Label>();
  l->text(text);
  return l;
}

Ref<GameObject> Touchable(GameObject& parent, const std::string& name, float x, float y, int w, int h) {
  auto go = Group(parent, name, x, y);
  auto s = go->AddComponent<ui::Sprite>();
  // The sprite and the collider take the same w and h, so the area that reacts is the area that is
  // drawn.
  s->SetDimensions(w, h);
  s->depth(1);
  go->AddComponent<engine::BoxCollider>()->size(engine::Vector3(static_cast<float>(w), static_cast<float>(h), 1.f));
  return go;
}

Ref<GameObject> Clickable(GameObject& parent, const std::string& name, float x, float y, int w, int h) {
  auto go = Touchable(parent, name, x, y, w, h);
  go->AddComponent<NGUIClick>();
  return go;
}

Ref<GameObject> ImageButton(GameObject& parent, const std::string& name, float x, float y, int w, int h) {
  auto go = Clickable(parent, name, x, y, w, h);
  go->AddComponent<ui::Button>();
  return go;
}

Ref<GameObject> Bar(GameObject& parent, const std::string& name) {
  auto go = Group(parent, name);
  // A bar starts at 200 by 20 pixels on its parent's origin, so a caller moves it by placing the
  // parent.
  go->AddComponent<ui::Sprite>()->SetDimensions(200, 20);
  auto stretch = go->AddComponent<ui::Stretch>();
  stretch->style = ui::StretchStyle::None;
  return go;
}

void KeepChildren(GameObject& go) { go.AddComponent<NotShow>(); }

}  // namespace assets::menu
