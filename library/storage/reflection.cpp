/*
 * Run-time type information for registered C++ types: a process-wide registry, lookup of types and
 * members by name, access to members through type-erased boxes, and event handler lists. A type
 * enters the registry through Begin, is filled in by its Describe function and is completed by
 * Finish; the registry lock is held from the first to the last of these. Lookups walk from a type
 * up its base chain, and member access first converts the object's address to that of the class
 * declaring the member. The descriptions of the basic types close the code.
 */
#include "library/storage/reflection.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "engine/type_registry.h"

namespace sys {
namespace detail {

// The mutex is recursive because a thread that is describing a type may need the registry again,
// for a lookup or for another type it refers to.
struct Registry {
  std::recursive_mutex mutex;
  std::deque<std::unique_ptr<Type>> types;  // registration order, stable addresses
  std::unordered_map<std::type_index, Type*> by_cpp;
};

namespace {
Registry& Reg() {
  static Registry r;
  return r;
}
}  // namespace

// Each successful call must be matched by a Finish, also when fresh comes back false, since the
// lock is left held either way. Only a throw releases it here.
Type* Begin(std::type_index cpp, Type* (*make)(std::type_index), bool* fresh) {
  Registry& r = Reg();
  r.mutex.lock();  // held until Finish: a type is described by one thread, others wait for it
  if (auto it = r.by_cpp.find(cpp); it != r.by_cpp.end()) {
    *fresh = false;
    return it->second;
  }
  try {
    Type* t = r.types.emplace_back(make(cpp)).get();
    // Entered before it is described, so a type that refers to itself finds this entry and does
    // not start a second one.
    r.by_cpp.emplace(cpp, t);
    *fresh = true;
    return t;
  } catch (...) {
    r.mutex.unlock();
    throw;
  }
}

void Finish(Type* type, bool fresh) {
  // Only the call that created the type may complete it; a nested call for the same type gets
  // fresh as false and leaves it alone.
  if (fresh) TypeRegistryAccess::SetComplete(*type);
  Reg().mutex.unlock();
}

void ThrowCast(const std::any& from, const std::type_info& to) {
  if (!from.has_value()) throw InvalidCastException("Null cannot be converted to type '" + CppTypeName(to) + "'.");
  throw InvalidCastException("Object of type '" + BoxTypeName(from) + "' cannot be converted to type '" + CppTypeName(to) + "'.");
}

}  // namespace detail

std::string CppTypeName(const std::type_info& type) {
  // A type still being described may have no name yet, and an unregistered one has no entry; both
  // fall back to the name made from the C++ type.
  if (const Type* t = Type::Find(type); t && !t->FullName().empty()) return t->FullName();
  return engine::DottedTypeName(type);
}

std::string BoxTypeName(const std::any& box) {
  if (!box.has_value()) return "null";
  return CppTypeName(box.type());
}

std::string FormatDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[40];
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3. The G form switches
  // to an exponent for large values, so 1e20 prints as 1E+20 and the buffer is ample.
  std::snprintf(buf, sizeof buf, "%.15G", value);
  return buf;
}

std::string FormatFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[40];
  // Seven digits are what a float can show: 0.1f widened to double is about 0.10000000149 and
  // still prints as 0.1.
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
  return buf;
}

// ---- delegates ----------------------------------------------------------------------------------

EventKey EventKey::New() {
  // Starts at 1, so 0 is not handed out; the atomic counter gives threads distinct keys.
  static std::atomic<std::uint64_t> next{1};
  return EventKey{next.fetch_add(1)};
}

void EventHandlerList::AddHandler(EventKey key, DelegatePtr handler) {
  // An empty handler is dropped here, so Get does not return null entries.
  if (handler) entries_.emplace_back(key, std::move(handler));
}

// Takes out one entry, the latest that matches: with A, B, A attached, removing A leaves A, B.
// Removing a handler that is not attached does nothing.
void EventHandlerList::RemoveHandler(EventKey key, const DelegatePtr& handler) {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->first == key && it->second == handler) {
      // A reverse iterator's base lies one past the element it refers to, so the next one's base
      // is the element itself. The erase invalidates the iterators, hence the return right after
      // it.
      entries_.erase(std::next(it).base());
      return;
    }
  }
}

std::vector<DelegatePtr> EventHandlerList::Get(EventKey key) const {
  // Entries of all keys share one list in the order they were attached, and this keeps that order.
  std::vector<DelegatePtr> out;
  for (const auto& [k, d] : entries_)
    if (k == key) out.push_back(d);
  return out;
}

// ---- members ------------------------------------------------------------------------------------

namespace {

// Gives the address of the part of the object that belongs to the declaring class, which can
// differ from the object's own address. Throws for a null object, for an unrelated class, and when
// no conversion leads to the base.
void* TargetOf(const ObjectRef& obj, const Type& declaring, std::string_view member) {
  if (!obj.ptr) throw TargetException("Non-static member '" + std::string(member) + "' requires a target.");
  if (obj.type == &declaring) return obj.ptr;
  if (obj.type && obj.type->Is(declaring))
    if (void* p = obj.type->CastTo(obj.ptr, declaring)) return p;
  throw TargetException("Object of type '" + (obj.type ? obj.type->FullName() : std::string("?")) +
                        "' does not match target type '" + declaring.FullName() + "' of member '" + std::string(member) + "'.");
}

// Flags need at least one of Static and Instance and at least one of Public and NonPublic; Public
// alone matches nothing.
bool Matches(const MemberInfo& m, unsigned flags) {
  const bool scope = m.IsStatic() ? (flags & Static) != 0 : (flags & Instance) != 0;
  const bool access = m.IsPublic() ? (flags & Public) != 0 : (flags & NonPublic) != 0;
  return scope && access;
}

}  // namespace

void* MemberInfo::Target(const ObjectRef& obj) const {
  // Static members take no object, so obj may be empty and the accessor is handed null.
  if (static_) return nullptr;
  return TargetOf(obj, *declaring_, name_);
}

std::any MemberInfo::GetValue(const ObjectRef& obj) const {
  // Checked before the target, so a missing accessor is reported even when the object is null or
  // of the wrong class.
  if (!get_) throw MissingMemberException("Member '" + name_ + "' has no get method.");
  return get_(Target(obj));
}

void MemberInfo::SetValue(const ObjectRef& obj, const std::any& value) const {
  if (!set_) throw MissingMemberException("Member '" + name_ + "' of '" + declaring_->FullName() + "' cannot be written.");
  set_(Target(obj), value);
}

void* EventInfo::Target(const ObjectRef& obj) const { return TargetOf(obj, *declaring_, name_); }

void EventInfo::AddEventHandler(const ObjectRef& obj, const DelegatePtr& handler) const { add_(Target(obj), handler); }

void EventInfo::RemoveEventHandler(const ObjectRef& obj, const DelegatePtr& handler) const {
  remove_(Target(obj), handler);
}

// ---- types --------------------------------------------------------------------------------------

std::string Type::Namespace() const {
  // The search for the dot begins at the first '<', so dots inside type arguments do not count:
  // "A.B<C.D>" gives "A". Without a '<' it begins at the end of the name.
  const auto dot = full_name_.rfind('.', full_name_.find('<'));
  return dot == std::string::npos ? std::string() : full_name_.substr(0, dot);
}

// Follows base classes only, interfaces are left to Implements. Comparing addresses is enough
// because the registry holds one Type for each C++ type.
bool Type::Is(const Type& other) const {
  for (const Type* t = this; t; t = t->base_)
    if (t == &other) return true;
  return false;
}

// Accepts the short or the full name and takes the nearest class's match first. Interfaces that
// are only reachable through another interface are not searched.
const Type* Type::GetInterface(std::string_view name) const {
  for (const Type* t = this; t; t = t->base_)
    for (const auto& i : t->interfaces_)
      if (i.type->name_ == name || i.type->full_name_ == name) return i.type;
  return nullptr;
}

// Unlike GetInterface, also looks behind each listed interface, at its base chain and at the
// interfaces it lists in turn.
bool Type::Implements(const Type& iface) const {
  for (const Type* t = this; t; t = t->base_)
    for (const auto& i : t->interfaces_)
      if (i.type->Is(iface) || i.type->Implements(iface)) return true;
  return false;
}

// Converts step by step, interfaces first and then the base, because each step may move the
// address. The object must really be of this type, as the pointer itself carries no type to check.
// Null means that there is no registered path.
void* Type::CastTo(void* object, const Type& target) const {
  if (!object) return nullptr;
  if (this == &target) return object;
  for (const auto& i : interfaces_)
    if (void* p = i.type->CastTo(i.cast(object), target)) return p;
  if (base_ && to_base_) return base_->CastTo(to_base_(object), target);
  return nullptr;
}

// Members of the derived class come first, then those of each base, in the order held by each
// type. Non-public members of bases are included when the flags ask for them, and a name used at
// two levels appears twice.
std::vector<const FieldInfo*> Type::GetFields(unsigned flags) const {
  std::vector<const FieldInfo*> out;
  for (const Type* t = this; t; t = t->base_)
    for (const auto& f : t->fields_)
      if (Matches(*f, flags)) out.push_back(f.get());
  return out;
}

const FieldInfo* Type::GetField(std::string_view name, unsigned flags) const {
  // A field that fails the flags does not hide one of the same name further up; the search simply
  // goes on.
  for (const Type* t = this; t; t = t->base_)
    for (const auto& f : t->fields_)
      if (f->Name() == name && Matches(*f, flags)) return f.get();
  return nullptr;
}

std::vector<const PropertyInfo*> Type::GetProperties(unsigned flags) const {
  std::vector<const PropertyInfo*> out;
  for (const Type* t = this; t; t = t->base_)
    for (const auto& p : t->properties_)
      if (Matches(*p, flags)) out.push_back(p.get());
  return out;
}

const PropertyInfo* Type::GetProperty(std::string_view name, unsigned flags) const {
  for (const Type* t = this; t; t = t->base_)
    for (const auto& p : t->properties_)
      if (p->Name() == name && Matches(*p, flags)) return p.get();
  return nullptr;
}

const EventInfo* Type::GetEvent(std::string_view name) const {
  for (const Type* t = this; t; t = t->base_)
    for (const auto& e : t->events_)
      if (e->Name() == name) return e.get();
  return nullptr;
}

std::any Type::CreateInstance() const {
  if (!create_) throw MissingMemberException("No parameterless constructor defined for type '" + full_name_ + "'.");
  return create_();
}

ObjectPtr Type::New() const {
  if (!new_) throw MissingMemberException("No parameterless constructor defined for class '" + full_name_ + "'.");
  return new_(this);
}

// A type without a converter gives an empty text and not an error, unlike the creating calls
// around it.
std::string Type::ToText(const std::any& box) const { return to_text_ ? to_text_(box) : std::string(); }

std::shared_ptr<IList> Type::MakeList() const {
  if (!make_list_) throw MissingMemberException("No list can be made of type '" + full_name_ + "'.");
  return make_list_();
}

std::optional<std::int64_t> Type::EnumValue(const std::any& box) const {
  return enum_value_ ? enum_value_(box) : std::nullopt;
}

std::any Type::EnumBox(std::int64_t value) const {
  if (!enum_box_) throw InvalidCastException("Type '" + full_name_ + "' is not an enumeration.");
  return enum_box_(value);
}

// When two members share a value, the first one listed gives the name; a value without a member
// gives nothing.
std::optional<std::string> Type::EnumName(std::int64_t value) const {
  for (const auto& [name, v] : enum_members_)
    if (v == value) return name;
  return std::nullopt;
}

namespace {
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
}  // namespace

// Takes "Name, Module" or a bare name. With a module, exactly that one is searched; a bare name
// tries the library's module and then the base module, so types of other modules are found only
// when qualified.
const Type* Type::GetType(std::string_view name) {
  auto& r = detail::Reg();
  std::lock_guard lock(r.mutex);
  if (const auto comma = name.find(','); comma != std::string_view::npos) {
    const auto type_name = TrimBlanks(name.substr(0, comma));
    // Everything after the first comma counts as the module, so a name with further parts after it
    // finds nothing.
    const auto module = TrimBlanks(name.substr(comma + 1));
    for (const auto& t : r.types)
      if (t->full_name_ == type_name && t->module_ == module) return t.get();
    return nullptr;
  }
  for (std::string_view module : {kLibraryModule, kBaseModule})
    for (const auto& t : r.types)
      if (t->full_name_ == name && t->module_ == module) return t.get();
  return nullptr;
}

// Ignores the module: if two modules use one name, the type registered first wins.
const Type* Type::FindByFullName(std::string_view full_name) {
  auto& r = detail::Reg();
  std::lock_guard lock(r.mutex);
  for (const auto& t : r.types)
    if (t->full_name_ == full_name) return t.get();
  return nullptr;
}

// Looks up without registering, so null means that the type has not been described so far. While
// another thread is describing a type, this waits for it to finish.
const Type* Type::Find(std::type_index type) {
  auto& r = detail::Reg();
  std::lock_guard lock(r.mutex);
  auto it = r.by_cpp.find(type);
  return it == r.by_cpp.end() ? nullptr : it->second;
}

// ---- the platform's own types ---------------------------------------------------------------------

namespace {
template <class T>
void Base(TypeBuilder<T>& b, const char* name, TypeKind kind) {
  // The base module set here is what lets GetType find these types by their bare names.
  b.Name(name).Module(std::string(kBaseModule)).Kind(kind);
}
}  // namespace

void Describe(TypeBuilder<Object>& b) { Base(b, "System.Object", TypeKind::Class); }
void Describe(TypeBuilder<ValueType>& b) { Base(b, "System.ValueType", TypeKind::Class); }
void Describe(TypeBuilder<Enum>& b) {
  Base(b, "System.Enum", TypeKind::Class);
  b.Base<ValueType>();
}
void Describe(TypeBuilder<Delegate>& b) { Base(b, "System.Delegate", TypeKind::Class); }
void Describe(TypeBuilder<MulticastDelegate>& b) {
  Base(b, "System.MulticastDelegate", TypeKind::Class);
  b.Base<Delegate>();
}
void Describe(TypeBuilder<Attribute>& b) { Base(b, "System.Attribute", TypeKind::Class); }
void Describe(TypeBuilder<std::string>& b) { Base(b, "System.String", TypeKind::Class); }
void Describe(TypeBuilder<bool>& b) { Base(b, "System.Boolean", TypeKind::Primitive); }
void Describe(TypeBuilder<std::int16_t>& b) { Base(b, "System.Int16", TypeKind::Primitive); }
void Describe(TypeBuilder<std::int32_t>& b) { Base(b, "System.Int32", TypeKind::Primitive); }
void Describe(TypeBuilder<std::int64_t>& b) { Base(b, "System.Int64", TypeKind::Primitive); }
void Describe(TypeBuilder<float>& b) { Base(b, "System.Single", TypeKind::Primitive); }
void Describe(TypeBuilder<double>& b) { Base(b, "System.Double", TypeKind::Primitive); }
void Describe(TypeBuilder<DateTime>& b) {
  Base(b, "System.DateTime", TypeKind::Struct);
  b.Base<ValueType>();
}
void Describe(TypeBuilder<TimeSpan>& b) {
  Base(b, "System.TimeSpan", TypeKind::Struct);
  b.Base<ValueType>();
}
void Describe(TypeBuilder<SerializableAttribute>& b) { Base(b, "System.SerializableAttribute", TypeKind::Class); }

}  // namespace sys
