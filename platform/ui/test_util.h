/*
 * Builds small UI trees for tests and records the messages their objects receive. MakeRoot gives
 * the top object, and MakeButton hangs a sprite with a matching collider under a parent, with a
 * MessageLog unless told otherwise. Every MessageLog writes to one list, so its lines show the
 * order of messages across objects; Take reads that list and empties it.
 */
#pragma once
// Builders and a message recorder shared by the toolkit's tests.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/value.h"
#include "ui/event_system.h"
#include "ui/sprite.h"
#include "ui/widget.h"

namespace ui::testing {

// Writes every toolkit notification its object receives as "<object>.<message>[(value)]".
class MessageLog : public engine::Component {
 public:
  // The list outlives a single test, so lines not taken by one test are still there for the next
  // in the same process.
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Lines());
    return out;
  }
  bool OnMessage(std::string_view method, const engine::Value& arg) override {
    std::string line = name() + "." + std::string(method);
    if (auto b = arg.Get<bool>()) line += *b ? "(true)" : "(false)";
    // The casts cut towards zero, so 12.9 is written as 12; z is left out.
    if (auto v = arg.Get<engine::Vector3>()) line += "(" + std::to_string(static_cast<int>(v->x)) + "," + std::to_string(static_cast<int>(v->y)) + ")";
    Lines().push_back(line);
    return true;
  }
};

inline engine::Ref<engine::GameObject> MakeRoot(const std::string& name = "Root") {
  auto root = engine::GameObject::Create(name);
  root->AddComponent<Root>();
  return root;
}

// A sprite with a box collider of its own size, at `pos` (its centre) under `parent`.
inline engine::Ref<engine::GameObject> MakeButton(engine::GameObject& parent, const std::string& name,
                                                  engine::Vector2 pos, engine::Vector2 size, int depth = 0,
                                                  bool log = true) {
  auto go = engine::GameObject::Create(name, &parent.transform());
  go->transform().localPosition(engine::Vector3(pos.x, pos.y, 0.f));
  auto sprite = go->AddComponent<Sprite>();
  sprite->SetDimensions(static_cast<int>(size.x), static_cast<int>(size.y));
  sprite->depth(depth);
  auto box = go->AddComponent<engine::BoxCollider>();
  box->size(engine::Vector3(size.x, size.y, 1.f));
  if (log) go->AddComponent<MessageLog>();
  return go;
}

}  // namespace ui::testing
