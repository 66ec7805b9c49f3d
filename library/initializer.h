#pragma once
// Zb.Initializers: fills an object's fields from the markers on their declarations. Fields are
// walked through the reflection registry: every instance field, public or not, in declaration
// order. A field with several markers is filled by the first kind that succeeds: scene object,
// component, preference. Main thread only.
#include <memory>

#include "engine/game_object.h"
#include "engine/ref.h"
#include "library/init_attributes.h"
#include "library/storage/class_helper.h"
#include "library/storage/reflection.h"

namespace Zb::Initializers {

template <class V>
class AbsInitializer {
 public:
  virtual ~AbsInitializer() = default;

  // The field's marker of this initializer's kind, or none.
  virtual std::shared_ptr<const V> GetAttribute(const sys::FieldInfo& field) const {
    return Qn::ClassHelper::GetAttribute<V>(field);
  }
  // Fills one field; true when this kind of marker took it.
  virtual bool Init(const sys::ObjectRef& object, engine::Ref<engine::GameObject> gameObject,
                    const sys::FieldInfo& field) = 0;
  // Every field of the object, the results ignored; nothing for none.
  virtual void Init(const sys::ObjectRef& object, engine::Ref<engine::GameObject> gameObject) {
    if (!object || !object.type) return;
    for (const sys::FieldInfo* field : object.type->GetFields(sys::AllInstance)) Init(object, gameObject, *field);
  }
  template <class T>
  void Init(T* object, engine::Ref<engine::GameObject> gameObject) {
    if (object) Init(sys::ObjectRef::Of(*object), std::move(gameObject));
  }
};

// A field holding no scene object receives the one of the marker's name (none when there is none).
class GameObjectInitializer : public AbsInitializer<Attributes::GameObjectInitAttribute> {
 public:
  using AbsInitializer::Init;
  bool Init(const sys::ObjectRef& object, engine::Ref<engine::GameObject> gameObject,
            const sys::FieldInfo& field) override;
};

// The field receives the component of its type on the marker's object, when it has one.
class ComponentInitializer : public AbsInitializer<Attributes::ComponentInitAttribute> {
 public:
  using AbsInitializer::Init;
  bool Init(const sys::ObjectRef& object, engine::Ref<engine::GameObject> gameObject,
            const sys::FieldInfo& field) override;
};

// The field receives the stored preference of the marker's kind, or its default.
class PrefInitializer : public AbsInitializer<Attributes::PrefInitAttribute> {
 public:
  using AbsInitializer::Init;
  bool Init(const sys::ObjectRef& object, engine::Ref<engine::GameObject> gameObject,
            const sys::FieldInfo& field) override;
};

class Initializer : public AbsInitializer<Attributes::InitAttribute> {
 public:
  // Applies every marker of the object's fields, with `gameObject` as the object of Class markers.
  template <class T>
  static void Initialize(T* object, engine::Ref<engine::GameObject> gameObject) {
    Instance().Init(object, std::move(gameObject));
  }
  static Initializer& Instance();

  std::shared_ptr<const Attributes::InitAttribute> GetAttribute(const sys::FieldInfo&) const override { return nullptr; }
  using AbsInitializer::Init;
  bool Init(const sys::ObjectRef& object, engine::Ref<engine::GameObject> gameObject,
            const sys::FieldInfo& field) override;

  GameObjectInitializer gameObjectInitializer;
  ComponentInitializer componentInitializer;
  PrefInitializer prefInitializer;
};

}  // namespace Zb::Initializers
