#pragma once
// Listing, reading and writing the members of an object through the reflection registry.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/storage/reflection.h"

namespace Zb::Qn {

class ClassHelper {
 public:
  // Instance fields of T, public and non-public, in declaration order.
  template <class T>
  static std::vector<const sys::FieldInfo*> GetFields(const T&) {
    return sys::TypeOf<T>().GetFields(sys::AllInstance);
  }
  template <class T>
  static std::vector<const sys::FieldInfo*> GetFields() {
    const T t{};
    return GetFields(t);
  }
  template <class T>
  static std::vector<const sys::PropertyInfo*> GetProperties(const T&) {
    return sys::TypeOf<T>().GetProperties(sys::AllInstance);
  }
  template <class T>
  static std::vector<const sys::PropertyInfo*> GetProperties() {
    const T t{};
    return GetProperties(t);
  }

  // The value of the first field named exactly so; null for a null object, an empty name or no such field.
  template <class T>
  static std::any GetValue(const T* t, std::string_view fieldName) {
    if (!t || fieldName.empty()) return {};
    for (const sys::FieldInfo* f : GetFields(*t))
      if (f->Name() == fieldName) return f->GetValue(sys::ObjectRef::Of(*t));
    return {};
  }

  // The member's attribute of class A (or derived from it), or null.
  template <class A>
  static std::shared_ptr<const A> GetAttribute(const sys::MemberInfo& memberInfo) {
    for (const auto& a : memberInfo.GetCustomAttributes())
      if (auto match = std::dynamic_pointer_cast<const A>(a)) return match;
    return nullptr;
  }

  // "[Class\n" + "    field:value\n" per field + "]"; none for a null object.
  template <class T>
  static std::optional<std::string> ToString(const T* t) {
    if (!t) return std::nullopt;
    return ToString(sys::ObjectRef::Of(*t));
  }
  static std::string ToString(const sys::ObjectRef& t);

  // Each form logs any error (Dev.Log.E) and then sets nothing.
  template <class T>
  static void SetProperty(T& obj, const std::string& propertyName, const std::any& value) {
    SetProperty(sys::TypeOf<T>(), sys::ObjectRef::Of(obj), propertyName, value);
  }
  static void SetProperty(const sys::Type& type, const sys::ObjectRef& obj, const std::string& propertyName,
                          const std::any& value);
  // A dotted type name is looked up in the module named like its namespace; a dotted property
  // path sets the innermost property and writes each outer one back.
  static void SetProperty(const std::string& typeName, const sys::ObjectRef& obj, const std::string& propertyName,
                          const std::any& value);
};

}  // namespace Zb::Qn
