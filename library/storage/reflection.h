#pragma once
// The reflection facility the library's caches, object mapper and serialiser stand on. C++ has
// none, so a class describes itself once, by registration: a free function
//
//   void Describe(sys::TypeBuilder<Record>& b);   // found by argument-dependent lookup
//
// lists its name, base, interfaces, attributes, fields, properties and events in declaration
// order. A type is registered on first use (sys::TypeOf<T>()); a type without Describe gets its
// C++ name and no members. Member values travel boxed in std::any: an empty box is null; a class
// held by std::shared_ptr is boxed as that shared_ptr, everything else by value.
#include <any>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "library/storage/date_time.h"

namespace sys {

class Type;
template <class T>
const Type& TypeOf();

// ---- errors of the facility -------------------------------------------------------------------

class InvalidCastException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class MissingMemberException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// An object that is not of the member's class.
class TargetException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class TypeLoadException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class NotImplementedException : public std::logic_error {
 public:
  NotImplementedException() : std::logic_error("The method or operation is not implemented.") {}
};

// ---- base markers of the type tree ------------------------------------------------------------

struct Object {};
struct ValueType {};
struct Enum {};
struct Delegate {};
struct MulticastDelegate {};

inline constexpr std::string_view kLibraryModule = "Library";
inline constexpr std::string_view kBaseModule = "corlib";

// ---- attributes -------------------------------------------------------------------------------

class Attribute {
 public:
  virtual ~Attribute() = default;
  virtual const Type& GetType() const = 0;
};
using AttributePtr = std::shared_ptr<const Attribute>;

// Base of attribute classes: gives GetType and declares the base class to the registry.
template <class Self, class Base = Attribute>
class AttributeOf : public Base {
 public:
  using reflect_base = Base;
  using Base::Base;
  const Type& GetType() const override { return TypeOf<Self>(); }
};

template <class A, class... Args>
AttributePtr Attr(Args&&... args) {
  return std::make_shared<const A>(std::forward<Args>(args)...);
}

// Marks a class whose objects the binary serialiser may write.
class SerializableAttribute : public AttributeOf<SerializableAttribute> {};

// ---- objects ----------------------------------------------------------------------------------

// A non-owning reference to an object of a registered type. Setters must not be used on a
// reference made from a const object.
struct ObjectRef {
  void* ptr = nullptr;
  const Type* type = nullptr;

  explicit operator bool() const { return ptr != nullptr; }
  template <class T>
  static ObjectRef Of(T& t) {
    return {static_cast<void*>(&t), &TypeOf<T>()};
  }
  template <class T>
  static ObjectRef Of(const T& t) {
    return {const_cast<void*>(static_cast<const void*>(&t)), &TypeOf<T>()};
  }
};

// An owning reference: the object stays alive as long as this does.
struct ObjectPtr {
  std::shared_ptr<void> ptr;
  const Type* type = nullptr;

  explicit operator bool() const { return ptr != nullptr; }
  ObjectRef ref() const { return {ptr.get(), type}; }
  template <class T>
  static ObjectPtr Of(std::shared_ptr<T> t) {
    return {std::const_pointer_cast<void>(std::static_pointer_cast<const void>(std::move(t))), &TypeOf<T>()};
  }
  template <class T>
  std::shared_ptr<T> As() const;  // throws InvalidCastException unless the object is a T
};

// A list of objects of one class whose class is known at run time.
class IList {
 public:
  virtual ~IList() = default;
  virtual const Type& ElementType() const = 0;
  virtual std::size_t Count() const = 0;
  virtual ObjectPtr At(std::size_t i) const = 0;
  virtual void Add(const ObjectPtr& item) = 0;
  virtual void Set(std::size_t i, const ObjectPtr& item) = 0;
  virtual void RemoveAt(std::size_t i) = 0;
};

template <class T>
class TypedList final : public IList {
 public:
  std::vector<std::shared_ptr<T>> items;

  const Type& ElementType() const override { return TypeOf<T>(); }
  std::size_t Count() const override { return items.size(); }
  ObjectPtr At(std::size_t i) const override { return ObjectPtr::Of(items.at(i)); }
  void Add(const ObjectPtr& item) override { items.push_back(item.As<T>()); }
  void Set(std::size_t i, const ObjectPtr& item) override { items.at(i) = item.As<T>(); }
  void RemoveAt(std::size_t i) override { items.erase(items.begin() + static_cast<std::ptrdiff_t>(i)); }

  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  const std::shared_ptr<T>& operator[](std::size_t i) const { return items[i]; }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
};

// ---- delegates and keyed handler lists ---------------------------------------------------------

// A handler with an identity: two delegates are the same handler only when they are one object.
class DelegateObject {
 public:
  DelegateObject(std::string method, std::any callable) : Method(std::move(method)), callable_(std::move(callable)) {}
  const std::string Method;

  // Calls the handler when it has the signature void(Args...); otherwise InvalidCastException.
  template <class... Args>
  void Invoke(Args... args) const {
    const auto* fn = std::any_cast<std::function<void(Args...)>>(&callable_);
    if (!fn) throw InvalidCastException("delegate " + Method + " has another signature");
    (*fn)(std::move(args)...);
  }

 private:
  std::any callable_;
};
using DelegatePtr = std::shared_ptr<const DelegateObject>;

// MakeDelegate<int>("OnHit", [](int) {...}) makes a void(int) handler.
template <class... Args, class F>
DelegatePtr MakeDelegate(std::string method, F&& fn) {
  return std::make_shared<const DelegateObject>(std::move(method),
                                                std::any(std::function<void(Args...)>(std::forward<F>(fn))));
}

// The key of one event in a keyed handler list.
struct EventKey {
  std::uint64_t id = 0;
  static EventKey New();
  bool operator==(const EventKey&) const = default;
};

// Handlers of several events kept in one list, each event under its key.
class EventHandlerList {
 public:
  void AddHandler(EventKey key, DelegatePtr handler);
  // Detaches the last attachment of that handler.
  void RemoveHandler(EventKey key, const DelegatePtr& handler);
  // In call order; empty when nothing is attached.
  std::vector<DelegatePtr> Get(EventKey key) const;

 private:
  std::vector<std::pair<EventKey, DelegatePtr>> entries_;
};

// ---- members ----------------------------------------------------------------------------------

enum BindingFlags : unsigned {
  Instance = 1u << 0,
  Static = 1u << 1,
  Public = 1u << 2,
  NonPublic = 1u << 3,
  AllInstance = Instance | Public | NonPublic,
  All = Instance | Static | Public | NonPublic,
};

class MemberInfo {
 public:
  using Getter = std::function<std::any(void*)>;
  using Setter = std::function<void(void*, const std::any&)>;

  MemberInfo(std::string name, const Type* declared, const Type* declaring, bool is_public, bool is_static,
             std::vector<AttributePtr> attributes, Getter get, Setter set)
      : name_(std::move(name)), declared_(declared), declaring_(declaring), public_(is_public), static_(is_static),
        attributes_(std::move(attributes)), get_(std::move(get)), set_(std::move(set)) {}
  virtual ~MemberInfo() = default;
  MemberInfo(const MemberInfo&) = delete;
  MemberInfo& operator=(const MemberInfo&) = delete;

  const std::string& Name() const { return name_; }
  // The declared type of the value (for optional<U> and shared_ptr<U> members, U).
  const Type& MemberType() const { return *declared_; }
  const Type& DeclaringType() const { return *declaring_; }
  bool IsPublic() const { return public_; }
  bool IsStatic() const { return static_; }
  virtual bool IsField() const = 0;
  // The attributes attached in the declaration, in order.
  const std::vector<AttributePtr>& GetCustomAttributes() const { return attributes_; }

  // obj must be of the declaring class or derive from it (TargetException otherwise); static
  // members ignore it. A wrong value type raises InvalidCastException.
  std::any GetValue(const ObjectRef& obj) const;
  void SetValue(const ObjectRef& obj, const std::any& value) const;

 protected:
  bool can_read() const { return static_cast<bool>(get_); }
  bool can_write() const { return static_cast<bool>(set_); }

 private:
  void* Target(const ObjectRef& obj) const;

  std::string name_;
  const Type* declared_;
  const Type* declaring_;
  bool public_;
  bool static_;
  std::vector<AttributePtr> attributes_;
  Getter get_;
  Setter set_;
};

class FieldInfo final : public MemberInfo {
 public:
  using MemberInfo::MemberInfo;
  bool IsField() const override { return true; }
};

class PropertyInfo final : public MemberInfo {
 public:
  using MemberInfo::MemberInfo;
  bool IsField() const override { return false; }
  bool CanRead() const { return can_read(); }
  bool CanWrite() const { return can_write(); }
};

class EventInfo {
 public:
  using Handler = std::function<void(void*, const DelegatePtr&)>;
  EventInfo(std::string name, const Type* declaring, Handler add, Handler remove)
      : name_(std::move(name)), declaring_(declaring), add_(std::move(add)), remove_(std::move(remove)) {}
  const std::string& Name() const { return name_; }
  void AddEventHandler(const ObjectRef& obj, const DelegatePtr& handler) const;
  void RemoveEventHandler(const ObjectRef& obj, const DelegatePtr& handler) const;

 private:
  void* Target(const ObjectRef& obj) const;
  std::string name_;
  const Type* declaring_;
  Handler add_;
  Handler remove_;
};

// ---- types ------------------------------------------------------------------------------------

enum class TypeKind { Class, Struct, Interface, Enum, Primitive, Delegate };

class Type {
 public:
  Type(const Type&) = delete;
  Type& operator=(const Type&) = delete;

  const std::string& FullName() const { return full_name_; }
  // Without namespace.
  const std::string& Name() const { return name_; }
  std::string Namespace() const;
  const std::string& Module() const { return module_; }
  TypeKind Kind() const { return kind_; }
  bool IsEnum() const { return kind_ == TypeKind::Enum; }
  bool IsInterface() const { return kind_ == TypeKind::Interface; }
  std::type_index CppType() const { return cpp_; }

  const Type* BaseType() const { return base_; }
  // This type or one of its bases is `other`.
  bool Is(const Type& other) const;
  // A base (not this type itself) is `other`.
  bool IsSubclassOf(const Type& other) const { return base_ && base_->Is(other); }
  // The interface of that short or full name that this type or a base implements, or null.
  const Type* GetInterface(std::string_view name) const;
  bool Implements(const Type& iface) const;
  // The pointer to the same object seen as `target` (a base or an interface); null when unrelated.
  void* CastTo(void* object, const Type& target) const;

  // Own declarations first, then the base's, each in declaration order.
  std::vector<const FieldInfo*> GetFields(unsigned flags = Instance | Public) const;
  const FieldInfo* GetField(std::string_view name, unsigned flags = Instance | Static | Public) const;
  std::vector<const PropertyInfo*> GetProperties(unsigned flags = Instance | Public) const;
  const PropertyInfo* GetProperty(std::string_view name, unsigned flags = Instance | Public) const;
  const EventInfo* GetEvent(std::string_view name) const;
  const std::vector<AttributePtr>& GetCustomAttributes() const { return attributes_; }

  bool CanCreate() const { return static_cast<bool>(create_); }
  // A new object made with the parameterless constructor: a class boxed as shared_ptr, a
  // primitive or enumeration by value. MissingMemberException when there is no such constructor.
  std::any CreateInstance() const;
  ObjectPtr New() const;
  // The object inside a box of this type (held by value or by shared_ptr), or null.
  void* Unbox(std::any& box) const { return unbox_ ? unbox_(box) : nullptr; }
  // The value's text form: its ToString when it has one, numbers and dates in their fixed forms,
  // enumeration members by name, otherwise the full type name; empty for null.
  std::string ToText(const std::any& box) const;
  // The class's own equality when it has one, else identity.
  bool Equals(const void* a, const void* b) const { return equals_ ? equals_(a, b) : a == b; }
  std::shared_ptr<IList> MakeList() const;

  // Enumerations.
  const std::vector<std::pair<std::string, std::int64_t>>& EnumMembers() const { return enum_members_; }
  std::optional<std::int64_t> EnumValue(const std::any& box) const;
  std::any EnumBox(std::int64_t value) const;
  // The member name of an enumeration value, or none.
  std::optional<std::string> EnumName(std::int64_t value) const;

  // "A.B.C" (only types without a module part are found: see the source) or "A.B.C, Module".
  static const Type* GetType(std::string_view name);
  // Any registered type of that full name, whatever its module.
  static const Type* FindByFullName(std::string_view full_name);
  static const Type* Find(std::type_index type);

 private:
  template <class T>
  friend class TypeBuilder;
  friend struct TypeRegistryAccess;
  Type(std::type_index cpp) : cpp_(cpp) {}

  std::type_index cpp_;
  std::string full_name_;
  std::string name_;
  std::string module_{kLibraryModule};
  TypeKind kind_ = TypeKind::Class;
  const Type* base_ = nullptr;
  std::function<void*(void*)> to_base_;
  struct InterfaceEntry {
    const Type* type;
    std::function<void*(void*)> cast;
  };
  std::vector<InterfaceEntry> interfaces_;
  std::vector<AttributePtr> attributes_;
  std::vector<std::unique_ptr<FieldInfo>> fields_;
  std::vector<std::unique_ptr<PropertyInfo>> properties_;
  std::vector<std::unique_ptr<EventInfo>> events_;
  std::vector<std::pair<std::string, std::int64_t>> enum_members_;
  std::function<std::any()> create_;
  std::function<ObjectPtr(const Type*)> new_;
  std::function<void*(std::any&)> unbox_;
  std::function<std::string(const std::any&)> to_text_;
  std::function<bool(const void*, const void*)> equals_;
  std::function<std::shared_ptr<IList>()> make_list_;
  std::function<std::optional<std::int64_t>(const std::any&)> enum_value_;
  std::function<std::any(std::int64_t)> enum_box_;
  std::atomic<bool> complete_{false};
};

// Full dotted name of a C++ type ("a::B" gives "a.B").
std::string CppTypeName(const std::type_info& type);
// The name of what a box holds, for error texts.
std::string BoxTypeName(const std::any& box);
// Number texts: the general form with up to 15 (double) or 7 (float) significant digits.
std::string FormatDouble(double value);
std::string FormatFloat(float value);

namespace detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};
template <class T>
struct IsFunction : std::false_type {};
template <class S>
struct IsFunction<std::function<S>> : std::true_type {};

// How a member of C++ type M is seen: its declared type and how its value is boxed.
template <class M>
struct Member {
  using Declared = M;
  static std::any Box(const M& m) {
    if constexpr (IsFunction<M>::value) {
      if (!m) return {};
    }
    return std::any(m);
  }
  static M Unbox(const std::any& a);
};
template <class U>
struct Member<std::optional<U>> {
  using Declared = U;
  static std::any Box(const std::optional<U>& m) { return m ? std::any(*m) : std::any(); }
  static std::optional<U> Unbox(const std::any& a);
};
template <class U>
struct Member<std::shared_ptr<U>> {
  using Declared = U;
  static std::any Box(const std::shared_ptr<U>& m) { return m ? std::any(m) : std::any(); }
  static std::shared_ptr<U> Unbox(const std::any& a);
};

[[noreturn]] void ThrowCast(const std::any& from, const std::type_info& to);

template <class M>
M Member<M>::Unbox(const std::any& a) {
  if (!a.has_value()) {
    if constexpr (std::is_same_v<M, std::string> || IsFunction<M>::value) return M{};
    else ThrowCast(a, typeid(M));
  }
  if (const M* v = std::any_cast<M>(&a)) return *v;
  if constexpr (std::is_class_v<M> && std::is_copy_constructible_v<M>) {
    if (const auto* sp = std::any_cast<std::shared_ptr<M>>(&a); sp && *sp) return **sp;
  }
  ThrowCast(a, typeid(M));
}

template <class U>
std::optional<U> Member<std::optional<U>>::Unbox(const std::any& a) {
  if (!a.has_value()) return std::nullopt;
  if (const U* v = std::any_cast<U>(&a)) return *v;
  ThrowCast(a, typeid(U));
}

template <class U>
std::shared_ptr<U> Member<std::shared_ptr<U>>::Unbox(const std::any& a) {
  if (!a.has_value()) return nullptr;
  if (const auto* sp = std::any_cast<std::shared_ptr<U>>(&a)) return *sp;
  if constexpr (std::is_copy_constructible_v<U>) {
    if (const U* v = std::any_cast<U>(&a)) return std::make_shared<U>(*v);
  }
  ThrowCast(a, typeid(U));
}

template <class T>
concept HasToString = requires(const T& t) {
  { t.ToString() } -> std::convertible_to<std::string>;
};

// The text of a value of a type that has no Describe-given text form.
template <class U>
std::string TextOf(const U& value) {
  if constexpr (std::is_same_v<U, std::string>) return value;
  else if constexpr (std::is_same_v<U, bool>) return value ? "True" : "False";
  else if constexpr (std::is_same_v<U, float>) return FormatFloat(value);
  else if constexpr (std::is_floating_point_v<U>) return FormatDouble(static_cast<double>(value));
  else if constexpr (std::is_integral_v<U>) return std::to_string(value);
  else if constexpr (HasToString<U>) return value.ToString();
  else return TypeOf<U>().FullName();
}

// Registration entry points (reflection.cpp).
struct Registry;
// Finds the type, or adds an empty one (made by `make`) and sets *fresh; under the registry's lock,
// which stays held by the calling thread until Finish.
Type* Begin(std::type_index cpp, Type* (*make)(std::type_index), bool* fresh);
void Finish(Type* type, bool fresh);

}  // namespace detail

// Describes T to the registry; handed to Describe(TypeBuilder<T>&).
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(Type& type) : type_(type) {}

  TypeBuilder& Name(std::string full_name);
  TypeBuilder& Module(std::string module) {
    type_.module_ = std::move(module);
    return *this;
  }
  TypeBuilder& Kind(TypeKind kind) {
    type_.kind_ = kind;
    return *this;
  }
  template <class B>
  TypeBuilder& Base() {
    type_.base_ = &TypeOf<B>();
    // The platform's markers (Object, ValueType, Enum, ...) are bases by name only.
    if constexpr (std::is_base_of_v<B, T>) type_.to_base_ = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    else type_.to_base_ = nullptr;
    return *this;
  }
  template <class I>
  TypeBuilder& Interface() {
    static_assert(std::is_base_of_v<I, T>, "T must derive from the interface");
    type_.interfaces_.push_back({&TypeOf<I>(), [](void* p) -> void* { return static_cast<I*>(static_cast<T*>(p)); }});
    return *this;
  }
  template <class... A>
  TypeBuilder& Attributes(A... attributes) {
    (type_.attributes_.push_back(AttributePtr(std::move(attributes))), ...);
    return *this;
  }

  template <class P, class... A>
  TypeBuilder& Field(std::string name, P member, A... attributes) {
    return AddField(std::move(name), member, true, {AttributePtr(std::move(attributes))...});
  }
  template <class P, class... A>
  TypeBuilder& PrivateField(std::string name, P member, A... attributes) {
    return AddField(std::move(name), member, false, {AttributePtr(std::move(attributes))...});
  }
  template <class M, class... A>
  TypeBuilder& StaticField(std::string name, M* variable, A... attributes) {
    return AddStatic(std::move(name), variable, true, {AttributePtr(std::move(attributes))...});
  }
  template <class M, class... A>
  TypeBuilder& PrivateStaticField(std::string name, M* variable, A... attributes) {
    return AddStatic(std::move(name), variable, false, {AttributePtr(std::move(attributes))...});
  }

  // get: (const T&) -> M; set: (T&, M) -> void.
  template <class G, class S, class... A>
  TypeBuilder& Property(std::string name, G get, S set, A... attributes) {
    return AddProperty(std::move(name), std::move(get), std::move(set), true, {AttributePtr(std::move(attributes))...});
  }
  template <class G, class S, class... A>
  TypeBuilder& PrivateProperty(std::string name, G get, S set, A... attributes) {
    return AddProperty(std::move(name), std::move(get), std::move(set), false, {AttributePtr(std::move(attributes))...});
  }
  template <class G, class... A>
  TypeBuilder& ReadOnlyProperty(std::string name, G get, A... attributes) {
    return AddProperty(std::move(name), std::move(get), nullptr, true, {AttributePtr(std::move(attributes))...});
  }
  template <class G, class... A>
  TypeBuilder& PrivateReadOnlyProperty(std::string name, G get, A... attributes) {
    return AddProperty(std::move(name), std::move(get), nullptr, false, {AttributePtr(std::move(attributes))...});
  }

  // add, remove: (T&, const DelegatePtr&) -> void.
  template <class F1, class F2>
  TypeBuilder& Event(std::string name, F1 add, F2 remove) {
    auto wrap = [](auto f) -> EventInfo::Handler {
      return [f = std::move(f)](void* p, const DelegatePtr& d) { f(*static_cast<T*>(p), d); };
    };
    type_.events_.push_back(std::make_unique<EventInfo>(std::move(name), &type_, wrap(std::move(add)), wrap(std::move(remove))));
    return *this;
  }

  TypeBuilder& EnumMember(std::string name, T value)
    requires std::is_enum_v<T>
  {
    type_.enum_members_.emplace_back(std::move(name), static_cast<std::int64_t>(value));
    return *this;
  }

  // Replaces the text form of the type's values.
  TypeBuilder& Text(std::function<std::string(const T&)> text) {
    type_.to_text_ = [text = std::move(text)](const std::any& a) -> std::string {
      if (!a.has_value()) return {};
      if (const T* v = std::any_cast<T>(&a)) return text(*v);
      if (const auto* sp = std::any_cast<std::shared_ptr<T>>(&a); sp && *sp) return text(**sp);
      return BoxTypeName(a);
    };
    return *this;
  }

  Type& type() { return type_; }

 private:
  template <class P>
  TypeBuilder& AddField(std::string name, P member, bool is_public, std::vector<AttributePtr> attributes) {
    static_assert(std::is_member_object_pointer_v<P>, "Field takes a pointer to a data member of T");
    using M = std::remove_reference_t<decltype(std::declval<T&>().*member)>;
    using Traits = detail::Member<std::remove_const_t<M>>;
    auto get = [member](void* p) { return Traits::Box(static_cast<T*>(p)->*member); };
    MemberInfo::Setter set;
    if constexpr (!std::is_const_v<M>) set = [member](void* p, const std::any& v) { static_cast<T*>(p)->*member = Traits::Unbox(v); };
    type_.fields_.push_back(std::make_unique<FieldInfo>(std::move(name), &TypeOf<typename Traits::Declared>(), &type_,
                                                        is_public, false, std::move(attributes), get, set));
    return *this;
  }
  template <class M>
  TypeBuilder& AddStatic(std::string name, M* variable, bool is_public, std::vector<AttributePtr> attributes) {
    using Traits = detail::Member<std::remove_const_t<M>>;
    auto get = [variable](void*) { return Traits::Box(*variable); };
    MemberInfo::Setter set;
    if constexpr (!std::is_const_v<M>) set = [variable](void*, const std::any& v) { *variable = Traits::Unbox(v); };
    type_.fields_.push_back(std::make_unique<FieldInfo>(std::move(name), &TypeOf<typename Traits::Declared>(), &type_,
                                                        is_public, true, std::move(attributes), get, set));
    return *this;
  }
  template <class G, class S>
  TypeBuilder& AddProperty(std::string name, G get, S set, bool is_public, std::vector<AttributePtr> attributes) {
    using M = std::remove_cvref_t<std::invoke_result_t<G&, const T&>>;
    using Traits = detail::Member<M>;
    MemberInfo::Getter getter = [get = std::move(get)](void* p) { return Traits::Box(get(*static_cast<const T*>(p))); };
    MemberInfo::Setter setter;
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      setter = [set = std::move(set)](void* p, const std::any& v) { set(*static_cast<T*>(p), Traits::Unbox(v)); };
    type_.properties_.push_back(std::make_unique<PropertyInfo>(std::move(name), &TypeOf<typename Traits::Declared>(), &type_,
                                                               is_public, false, std::move(attributes), getter, setter));
    return *this;
  }

  Type& type_;
};

// Descriptions of the platform's own types.
void Describe(TypeBuilder<Object>& b);
void Describe(TypeBuilder<ValueType>& b);
void Describe(TypeBuilder<Enum>& b);
void Describe(TypeBuilder<Delegate>& b);
void Describe(TypeBuilder<MulticastDelegate>& b);
void Describe(TypeBuilder<Attribute>& b);
void Describe(TypeBuilder<std::string>& b);
void Describe(TypeBuilder<bool>& b);
void Describe(TypeBuilder<std::int16_t>& b);
void Describe(TypeBuilder<std::int32_t>& b);
void Describe(TypeBuilder<std::int64_t>& b);
void Describe(TypeBuilder<float>& b);
void Describe(TypeBuilder<double>& b);
void Describe(TypeBuilder<DateTime>& b);
void Describe(TypeBuilder<TimeSpan>& b);
void Describe(TypeBuilder<SerializableAttribute>& b);

namespace detail {

template <class T>
concept Described = requires(TypeBuilder<T>& b) { Describe(b); };
template <class T>
concept HasReflectBase = requires { typename T::reflect_base; };
template <class T>
concept EqualityComparable = requires(const T& a, const T& b) {
  { a == b } -> std::convertible_to<bool>;
};

}  // namespace detail

struct TypeRegistryAccess {
  static Type* New(std::type_index cpp) { return new Type(cpp); }
  static bool Complete(const Type& t) { return t.complete_.load(std::memory_order_acquire); }
  static void SetComplete(Type& t) { t.complete_.store(true, std::memory_order_release); }

  // The slots every registered type gets from its C++ type alone.
  template <class T>
  static void Slots(Type& t) {
    t.unbox_ = [](std::any& a) -> void* {
      if (T* v = std::any_cast<T>(&a)) return v;
      if (auto* sp = std::any_cast<std::shared_ptr<T>>(&a)) return sp->get();
      return nullptr;
    };
    t.to_text_ = [](const std::any& a) -> std::string {
      if (!a.has_value()) return {};
      if (const T* v = std::any_cast<T>(&a)) return Text(*v);
      if (const auto* sp = std::any_cast<std::shared_ptr<T>>(&a); sp && *sp) return Text(**sp);
      return BoxTypeName(a);
    };
    if constexpr (std::is_enum_v<T>) {
      t.enum_value_ = [](const std::any& a) -> std::optional<std::int64_t> {
        if (const T* v = std::any_cast<T>(&a)) return static_cast<std::int64_t>(*v);
        return std::nullopt;
      };
      t.enum_box_ = [](std::int64_t v) { return std::any(static_cast<T>(v)); };
    }
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string> && !std::is_same_v<T, DateTime> &&
                    !std::is_same_v<T, TimeSpan> && !detail::IsFunction<T>::value) {
        t.create_ = [] { return std::any(std::make_shared<T>()); };
        t.new_ = [](const Type* self) { return ObjectPtr{std::make_shared<T>(), self}; };
        t.make_list_ = [] { return std::shared_ptr<IList>(std::make_shared<TypedList<T>>()); };
      } else {
        t.create_ = [] { return std::any(T{}); };
      }
    }
    if constexpr (detail::EqualityComparable<T>)
      t.equals_ = [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); };
  }

 private:
  template <class T>
  static std::string Text(const T& v) {
    if constexpr (std::is_enum_v<T>) {
      const auto name = TypeOf<T>().EnumName(static_cast<std::int64_t>(v));
      return name ? *name : std::to_string(static_cast<std::int64_t>(v));
    } else {
      return detail::TextOf(v);
    }
  }
};

namespace detail {

template <class T>
Type* MakeEmpty(std::type_index cpp);


template <class T>
const Type& Register() {
  bool fresh = false;
  Type* type = Begin(typeid(T), &MakeEmpty<T>, &fresh);
  if (fresh) {
    try {
      TypeBuilder<T> b(*type);
      b.Name(CppTypeName(typeid(T)));
      if constexpr (std::is_enum_v<T>) {
        b.Kind(TypeKind::Enum).template Base<Enum>();
      } else if constexpr (IsFunction<T>::value) {
        b.Kind(TypeKind::Delegate).template Base<MulticastDelegate>();
      } else if constexpr (std::is_arithmetic_v<T>) {
        b.Kind(TypeKind::Primitive).template Base<ValueType>();
      } else if constexpr (HasReflectBase<T>) {
        b.template Base<typename T::reflect_base>();
      } else if constexpr (!std::is_same_v<T, Object>) {
        b.template Base<Object>();
      }
      if constexpr (Described<T>) Describe(b);
    } catch (...) {
      Finish(type, fresh);
      throw;
    }
  }
  Finish(type, fresh);
  return *type;
}

template <class T>
Type* MakeEmpty(std::type_index cpp) {
  Type* type = TypeRegistryAccess::New(cpp);
  TypeRegistryAccess::Slots<T>(*type);
  return type;
}

}  // namespace detail

template <class T>
const Type& TypeOf() {
  using U = std::remove_cvref_t<T>;
  static std::atomic<const Type*> cached{nullptr};
  if (const Type* t = cached.load(std::memory_order_acquire)) return *t;
  const Type& t = detail::Register<U>();
  // A type still being described (a member of its own type) is not cached yet.
  if (TypeRegistryAccess::Complete(t)) cached.store(&t, std::memory_order_release);
  return t;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::Name(std::string full_name) {
  type_.full_name_ = std::move(full_name);
  const auto template_start = type_.full_name_.find('<');
  const auto dot = type_.full_name_.rfind('.', template_start);
  type_.name_ = dot == std::string::npos ? type_.full_name_ : type_.full_name_.substr(dot + 1);
  return *this;
}

template <class T>
std::shared_ptr<T> ObjectPtr::As() const {
  if (!ptr) return nullptr;
  if (type != &TypeOf<T>()) {
    void* cast = type ? type->CastTo(ptr.get(), TypeOf<T>()) : nullptr;
    if (!cast) throw InvalidCastException("Unable to cast object of type '" + (type ? type->FullName() : "?") + "' to type '" + TypeOf<T>().FullName() + "'.");
    return std::shared_ptr<T>(ptr, static_cast<T*>(cast));
  }
  return std::static_pointer_cast<T>(ptr);
}

}  // namespace sys
