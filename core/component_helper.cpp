/*
 * Finds or adds components, looks up children, and sets members by name through a table of
 * registered setters. The header's templates wrap each typed setter and pass it to AddMember;
 * SetMember later finds it by type, name and kind and calls it. SetMember throws when nothing
 * matches, and Guarded turns that into a log entry for the templates that run it.
 */
#include "core/component_helper.h"

#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "core/dev.h"
#include "engine/transform.h"

namespace Zb::Components {
namespace {

struct Member {
  bool field;
  std::function<void(engine::Component&, const engine::Value&)> setter;
};

struct Members {
  std::mutex mutex;
  std::map<std::pair<std::type_index, std::string>, Member, std::less<>> by_name;
};

// Built on first use, so a registration made during another file's static initialisation still
// finds a constructed table.
Members& Table() {
  static Members m;
  return m;
}

}  // namespace

engine::Ref<engine::Component> ComponentHelper::Get(engine::Ref<engine::GameObject> gameObject,
                                                    const engine::TypeInfo& type) {
  if (!gameObject) return {};
  // typeid of the object gives its exact class, so a component of a derived type does not match
  // and a new one is added.
  for (auto& c : gameObject->components())
    if (!c->destroying() && std::type_index(typeid(*c)) == type.type) return engine::Ref<engine::Component>(c.get());
  return gameObject->AddComponent(type.full_name);
}

engine::Ref<engine::Component> ComponentHelper::Get(engine::Ref<engine::GameObject> gameObject, std::string_view name) {
  if (!gameObject) return {};
  return gameObject->GetComponent(name);
}

engine::Ref<engine::GameObject> ComponentHelper::GetChild(engine::Ref<engine::GameObject> go, std::string_view path) {
  if (!go) {
    Dev::Log::E("ComponentHelper.GetChild: no object to look below for '" + std::string(path) + "'");
    return {};
  }
  if (engine::Transform* t = go->transform().Find(path)) return engine::Ref<engine::GameObject>(&t->gameObject());
  Dev::Log::E("ComponentHelper.GetChild: '" + go->name() + "' has no child at '" + std::string(path) + "'");
  return {};
}

void ComponentHelper::AddMember(std::type_index type, std::string name, bool field, ErasedSetter setter) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  // Registering the same type and name again replaces the earlier setter, even one of the other
  // kind.
  t.by_name[{type, std::move(name)}] = Member{field, std::move(setter)};
}

void ComponentHelper::SetMember(engine::Component& c, std::type_index type, std::string_view name, bool field,
                                const engine::Value& value) {
  // Copied under the lock but called after its release: the mutex is not recursive, and a setter
  // may itself register or set members.
  std::function<void(engine::Component&, const engine::Value&)> setter;
  {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.by_name.find(std::make_pair(type, std::string(name)));
    // A field asked for as a property leaves setter empty and ends in the throw below.
    if (it != t.by_name.end() && it->second.field == field) setter = it->second.setter;
  }
  if (!setter)
    throw std::invalid_argument(std::string("no public ") + (field ? "field" : "property") + " '" + std::string(name) +
                                "' on " + c.type().full_name);
  setter(c, value);
}

void ComponentHelper::Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Dev::Log::E(e);
  }
}

}  // namespace Zb::Components
