/*
 * Prints the fields of an object and sets its properties by name through the registered type
 * information. Both SetProperty forms find the property with PublicProperty and turn exceptions
 * into log entries, so a caller learns of a failure only from the log. The form that takes a type
 * name calls itself once for each dot in the property path.
 */
#include "library/storage/class_helper.h"

#include "core/dev.h"

namespace Zb::Qn {
namespace {

const sys::PropertyInfo& PublicProperty(const sys::Type& type, const std::string& name) {
  const sys::PropertyInfo* p = type.GetProperty(name, sys::Instance | sys::Public);
  if (!p) throw sys::MissingMemberException("Type '" + type.FullName() + "' has no public property '" + name + "'.");
  return *p;
}

}  // namespace

std::string ClassHelper::ToString(const sys::ObjectRef& t) {
  std::string out = "[" + t.type->Name() + "\n";
  for (const sys::FieldInfo* f : t.type->GetFields(sys::AllInstance))
    out += "    " + f->Name() + ":" + f->MemberType().ToText(f->GetValue(t)) + "\n";
  return out + "]";
}

void ClassHelper::SetProperty(const sys::Type& type, const sys::ObjectRef& obj, const std::string& propertyName,
                              const std::any& value) {
  try {
    PublicProperty(type, propertyName).SetValue(obj, value);
  } catch (const std::exception& e) {
    Dev::Log::E(e);
  }
}

void ClassHelper::SetProperty(const std::string& typeName, const sys::ObjectRef& obj, const std::string& propertyName,
                              const std::any& value) {
  try {
    std::string name = typeName;
    // Adds the namespace as the module: "Fleet.Unit" becomes "Fleet.Unit, Fleet", and "A.B.C"
    // becomes "A.B.C, A.B". The search starts at index 1, so a leading dot alone does not count.
    if (name.find('.', 1) != std::string::npos && !name.empty()) name += ", " + name.substr(0, name.rfind('.'));
    const sys::Type* type = sys::Type::GetType(name);
    Dev::Log::D("name:" + name);
    if (!type) throw sys::TypeLoadException("Could not load type '" + name + "'.");
    if (const auto dot = propertyName.find('.'); dot != std::string::npos) {
      const sys::PropertyInfo& head = PublicProperty(*type, propertyName.substr(0, dot));
      std::any inner = head.GetValue(obj);
      const sys::Type& innerType = head.MemberType();
      // The inner call catches its own errors, so the write-back below runs even when nothing was
      // changed.
      SetProperty(innerType.FullName(), sys::ObjectRef{innerType.Unbox(inner), &innerType}, propertyName.substr(dot + 1),
                  value);
      head.SetValue(obj, inner);  // a copied inner value carries the change back
    } else {
      PublicProperty(*type, propertyName).SetValue(obj, value);
    }
  } catch (const std::exception& e) {
    Dev::Log::E(e);
  }
}

}  // namespace Zb::Qn
