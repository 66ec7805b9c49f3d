/*
 * Resolves one field at a time to a scene object, a component or a stored preference and writes
 * the result through reflection. The combined initializer asks its three members in turn, and a
 * false answer passes the field on to the next. Exceptions from a mismatched type end inside the
 * member that met them and count as false, so one bad field does not stop the walk over the rest.
 */
#include "library/initializer.h"

#include <cstdint>
#include <exception>
#include <string>

#include "core/dev.h"
#include "engine/prefs.h"

namespace Zb::Initializers {
namespace {

using namespace Attributes;

// Accepts an empty reference, so the log lines can name a lookup that found nothing.
std::string NameOf(const engine::Ref<engine::GameObject>& go) { return go ? go->name() : "null"; }

void LogError(const char* who, const sys::FieldInfo& field, const std::exception& e) {
  Dev::Log::E(std::string(who) + ": field " + field.Name() + ": " + e.what());
}

}  // namespace

// True means the marker was accepted, not that an object was found: a failed search still stores
// an empty reference and returns true, which keeps later markers from being tried.
bool GameObjectInitializer::Init(const sys::ObjectRef& object, engine::Ref<engine::GameObject>,
                                 const sys::FieldInfo& field) {
  auto marker = GetAttribute(field);
  if (!marker || marker->Name.empty()) return false;
  try {
    Dev::Log::D("go init set field:" + field.Name());
    // The cast throws when the field is not an engine::Ref<engine::GameObject>; the catch below
    // logs that and returns false, so another marker on the field gets its turn.
    auto value = std::any_cast<engine::Ref<engine::GameObject>>(field.GetValue(object));
    Dev::Log::D("1");
    if (!value) {
      value = engine::GameObject::Find(marker->Name);
      Dev::Log::D("2");
      field.SetValue(object, std::any(value));
    }
    Dev::Log::D("go:" + NameOf(value));
    return true;
  } catch (const std::exception& e) {
    LogError("GameObjectInitializer", field, e);
    return false;
  }
}

bool ComponentInitializer::Init(const sys::ObjectRef& object, engine::Ref<engine::GameObject> gameObject,
                                const sys::FieldInfo& field) {
  auto marker = GetAttribute(field);
  if (!marker) return false;
  try {
    engine::Ref<engine::GameObject> source;
    switch (marker->Type) {
      case ComponentType::Class: source = gameObject; break;
      // The holder field is read as it stands now, so in a full walk it must be declared before
      // the field that names it. The pointer form of any_cast gives null for a field of another
      // type instead of throwing, which leaves source empty.
      case ComponentType::Field: {
        const sys::FieldInfo* holder = object.type->GetField(marker->GameObjectName, sys::AllInstance);
        const std::any value = holder ? holder->GetValue(object) : std::any();
        if (const auto* go = std::any_cast<engine::Ref<engine::GameObject>>(&value)) source = *go;
        break;
      }
      case ComponentType::Find: source = engine::GameObject::Find(marker->GameObjectName); break;
    }
    Dev::Log::D("cp field:" + NameOf(source));
    if (!source) return false;
    std::any component = marker->reader ? marker->reader(*source) : std::any();
    // A source object without the component leaves the field as it was but still returns true;
    // only a missing source object passes the field on.
    if (component.has_value()) {
      Dev::Log::D("cp set field");
      field.SetValue(object, component);
    }
    return true;
  } catch (const std::exception& e) {
    LogError("ComponentInitializer", field, e);
    return false;
  }
}

bool PrefInitializer::Init(const sys::ObjectRef& object, engine::Ref<engine::GameObject>, const sys::FieldInfo& field) {
  auto marker = GetAttribute(field);
  if (!marker || marker->Name.empty()) return false;
  try {
    auto& store = engine::PlayerPrefs::Store();
    std::any value;
    switch (marker->Type) {
      // The argument of value_or is evaluated even when the key is stored, so the default must
      // hold exactly a float here and an std::int32_t below, or the cast throws and the field
      // keeps its value.
      case PrefType::Float: value = store.GetFloat(marker->Name).value_or(std::any_cast<float>(marker->Default)); break;
      case PrefType::Integer:
        value = store.GetInt(marker->Name).value_or(std::any_cast<std::int32_t>(marker->Default));
        break;
      case PrefType::String: {
        // An empty default is legal for text only: with no stored value the field is then given an
        // empty std::any, not an empty string.
        const bool none = !marker->Default.has_value();
        const std::string fallback = none ? std::string() : std::any_cast<std::string>(marker->Default);
        auto stored = store.GetString(marker->Name);
        value = stored ? std::any(*stored) : none ? std::any() : std::any(fallback);
        break;
      }
      default: return false;
    }
    field.SetValue(object, value);
    // Ends quietly, without the log entry that the other two kinds write.
    return true;
  } catch (...) {
    return false;
  }
}

Initializer& Initializer::Instance() {
  static Initializer sInitializer;
  return sInitializer;
}

bool Initializer::Init(const sys::ObjectRef& object, engine::Ref<engine::GameObject> gameObject,
                       const sys::FieldInfo& field) {
  // The || stops at the first true, so this order is the priority between markers, whatever order
  // they are attached in.
  return gameObjectInitializer.Init(object, gameObject, field) || componentInitializer.Init(object, gameObject, field) ||
         prefInitializer.Init(object, gameObject, field);
}

}  // namespace Zb::Initializers
