/*
 * Checks the reflection layer against small sample types, registered through Describe overloads
 * that name them and list their members. A typical test starts from sys::TypeOf, picks a field or
 * property, and reads or writes it through an ObjectRef on a live object, comparing the result
 * with the C++ member itself. Later tests cover name lookup, creation and equality, typed lists,
 * event handlers and registration from several threads. Derived::counter is static and keeps the
 * value a test writes to it.
 */
#include "library/storage/reflection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace refl_test {

struct Pos {
  float x = 0;
  float y = 0;
};
void Describe(sys::TypeBuilder<Pos>& b) { b.Name("Pos").Kind(sys::TypeKind::Struct).Field("x", &Pos::x).Field("y", &Pos::y); }

// Unnamed has no EnumMember entry below, so its text falls back to the number 7.
enum class Mode { Off = 0, On = 1, Unnamed = 7 };
void Describe(sys::TypeBuilder<Mode>& b) { b.Name("Game.Mode").EnumMember("Off", Mode::Off).EnumMember("On", Mode::On); }

class IShape {
 public:
  virtual ~IShape() = default;
  virtual double Area() const = 0;
};
void Describe(sys::TypeBuilder<IShape>& b) { b.Name("Game.IShape").Kind(sys::TypeKind::Interface); }

class Base {
 public:
  virtual ~Base() = default;
  int id = 1;
};
void Describe(sys::TypeBuilder<Base>& b) { b.Name("Game.Base").Field("id", &Base::id); }

// Takes up the start of a Derived, which moves Base to another address. The description of Derived
// doesn't mention it.
class Padding {
 public:
  virtual ~Padding() = default;
  long pad = 9;
};

// Second base first, so a Derived* and its Base* differ.
class Derived : public Padding, public Base, public IShape {
 public:
  std::string name = "d";
  // This field and the next two start empty, and an empty one reads as a box without a value.
  std::optional<std::string> note;
  std::shared_ptr<Pos> where;
  std::function<void(int)> onHit;
  Mode mode = Mode::Off;
  double Area() const override { return 2; }
  int Secret() const { return secret_; }
  static int counter;

 private:
  int secret_ = 5;
  // Describe needs friendship to name the private secret_ in a member pointer and in its lambdas.
  friend void Describe(sys::TypeBuilder<Derived>& b);
};
int Derived::counter = 3;

// GetFields returns fields in the order of these calls, so moving one breaks the expected lists.
// secret_ is exposed twice: as a private field and through the public property Secret.
void Describe(sys::TypeBuilder<Derived>& b) {
  b.Name("Game.Derived")
      .Base<Base>()
      .Interface<IShape>()
      .Field("name", &Derived::name)
      .Field("note", &Derived::note)
      .Field("where", &Derived::where)
      .Field("onHit", &Derived::onHit)
      .Field("mode", &Derived::mode)
      .PrivateField("secret_", &Derived::secret_)
      .StaticField("counter", &Derived::counter)
      .Property("Secret", [](const Derived& d) { return d.secret_; }, [](Derived& d, int v) { d.secret_ = v; })
      .ReadOnlyProperty("Twice", [](const Derived& d) { return d.secret_ * 2; });
}

// Refers to its own type, so describing it asks for Node while Node is still being registered.
struct Node {
  std::shared_ptr<Node> next;
  int value = 0;
  bool operator==(const Node& o) const { return value == o.value; }
};
void Describe(sys::TypeBuilder<Node>& b) { b.Name("Node").Field("next", &Node::next).Field("value", &Node::value); }

// Has no Describe overload, which leaves its name to come from C++ and its field list empty.
struct Undescribed {
  int v = 0;
};

}  // namespace refl_test

namespace {

using namespace refl_test;

// Returns the names in listing order, so a comparison checks order as well as content.
std::vector<std::string> Names(const auto& members) {
  std::vector<std::string> out;
  for (const auto* m : members) out.push_back(m->Name());
  return out;
}

TEST(Reflection, MembersAreListedOwnFirstThenInheritedAndFilteredByAccessAndScope) {
  const sys::Type& t = sys::TypeOf<Derived>();
  EXPECT_EQ(t.FullName(), "Game.Derived");
  EXPECT_EQ(t.Name(), "Derived");
  EXPECT_EQ(t.Namespace(), "Game");
  EXPECT_EQ(Names(t.GetFields(sys::Instance | sys::Public)),
            (std::vector<std::string>{"name", "note", "where", "onHit", "mode", "id"}));
  // AllInstance adds the private secret_ in its described place, before the inherited id, and
  // still leaves out the static counter.
  EXPECT_EQ(Names(t.GetFields(sys::AllInstance)),
            (std::vector<std::string>{"name", "note", "where", "onHit", "mode", "secret_", "id"}));
  EXPECT_EQ(Names(t.GetFields(sys::Static | sys::Public)), (std::vector<std::string>{"counter"}));
  EXPECT_EQ(Names(t.GetProperties()), (std::vector<std::string>{"Secret", "Twice"}));
  EXPECT_EQ(t.GetField("secret_"), nullptr);  // not public
  EXPECT_NE(t.GetField("secret_", sys::AllInstance), nullptr);
  EXPECT_EQ(&t.GetField("mode")->MemberType(), &sys::TypeOf<Mode>());
  // A shared_ptr field reports the type it points to.
  EXPECT_EQ(&t.GetField("where")->MemberType(), &sys::TypeOf<Pos>());
}

TEST(Reflection, ValuesAreBoxedWithNullAsAnEmptyBox) {
  Derived d;
  // The reference points at d itself, so writes through it show up in the local object.
  const auto obj = sys::ObjectRef::Of(d);
  const sys::Type& t = sys::TypeOf<Derived>();
  EXPECT_EQ(std::any_cast<std::string>(t.GetField("name")->GetValue(obj)), "d");
  EXPECT_FALSE(t.GetField("note")->GetValue(obj).has_value());
  EXPECT_FALSE(t.GetField("where")->GetValue(obj).has_value());
  EXPECT_FALSE(t.GetField("onHit")->GetValue(obj).has_value());

  t.GetField("note")->SetValue(obj, std::string("n"));
  t.GetField("where")->SetValue(obj, Pos{1, 2});  // a value goes into a new shared object
  t.GetField("id")->SetValue(obj, 42);              // inherited from the second base
  t.GetField("counter")->SetValue({}, 8);           // static: no object needed
  EXPECT_EQ(d.note, "n");
  ASSERT_TRUE(d.where);
  EXPECT_EQ(d.where->y, 2);
  EXPECT_EQ(d.id, 42);
  EXPECT_EQ(Derived::counter, 8);

  t.GetField("note")->SetValue(obj, std::any());
  t.GetField("name")->SetValue(obj, std::any());  // a null text is empty
  EXPECT_FALSE(d.note);
  EXPECT_EQ(d.name, "");
  // An int has no null form, unlike the string and the optional above, and no conversion is tried:
  // neither the text 1 nor a 64-bit 1 fits an int field.
  EXPECT_THROW(t.GetField("id")->SetValue(obj, std::any()), sys::InvalidCastException);
  EXPECT_THROW(t.GetField("id")->SetValue(obj, std::string("1")), sys::InvalidCastException);
  EXPECT_THROW(t.GetField("id")->SetValue(obj, std::int64_t{1}), sys::InvalidCastException);
  // Still 42 after three refused writes.
  EXPECT_EQ(d.id, 42);
}

TEST(Reflection, PropertiesReadAndWriteThroughTheirAccessors) {
  Derived d;
  const auto obj = sys::ObjectRef::Of(d);
  const sys::PropertyInfo* secret = sys::TypeOf<Derived>().GetProperty("Secret");
  const sys::PropertyInfo* twice = sys::TypeOf<Derived>().GetProperty("Twice");
  secret->SetValue(obj, 6);
  EXPECT_EQ(d.Secret(), 6);
  // Twice computes from the value just written: 6 * 2 = 12.
  EXPECT_EQ(std::any_cast<int>(twice->GetValue(obj)), 12);
  EXPECT_TRUE(twice->CanRead());
  EXPECT_FALSE(twice->CanWrite());
  EXPECT_THROW(twice->SetValue(obj, 1), sys::MissingMemberException);
}

TEST(Reflection, AnObjectOfAnotherClassIsRefused) {
  Pos p;
  Derived d;
  // id belongs to Base and is reached here through Derived, so neither a Pos nor an empty
  // reference can supply the object it needs.
  const sys::FieldInfo* id = sys::TypeOf<Derived>().GetField("id");
  EXPECT_THROW(id->GetValue(sys::ObjectRef::Of(p)), sys::TargetException);
  EXPECT_THROW(id->GetValue(sys::ObjectRef{}), sys::TargetException);
  // A Base member reached through the Derived object lands on the Base part of it.
  Base& asBase = d;
  EXPECT_EQ(std::any_cast<int>(sys::TypeOf<Base>().GetField("id")->GetValue(sys::ObjectRef::Of(d))), asBase.id);
  // Both sides are void pointers, so the raw addresses are compared; CastTo must apply the same
  // offset as static_cast.
  EXPECT_EQ(sys::TypeOf<Derived>().CastTo(&d, sys::TypeOf<Base>()), static_cast<void*>(&asBase));
  EXPECT_EQ(sys::TypeOf<Derived>().CastTo(&d, sys::TypeOf<IShape>()), static_cast<void*>(static_cast<IShape*>(&d)));
  EXPECT_EQ(sys::TypeOf<Derived>().CastTo(&d, sys::TypeOf<Pos>()), nullptr);
}

TEST(Reflection, TheTypeTreeKnowsBasesInterfacesEnumerationsAndDelegates) {
  const sys::Type& derived = sys::TypeOf<Derived>();
  EXPECT_TRUE(derived.Is(sys::TypeOf<Base>()));
  EXPECT_TRUE(derived.IsSubclassOf(sys::TypeOf<sys::Object>()));
  // The relation is strict: a type is no subclass of itself.
  EXPECT_FALSE(derived.IsSubclassOf(derived));
  EXPECT_EQ(derived.GetInterface("IShape"), &sys::TypeOf<IShape>());
  EXPECT_EQ(derived.GetInterface("Game.IShape"), &sys::TypeOf<IShape>());
  EXPECT_EQ(derived.GetInterface("IOther"), nullptr);
  EXPECT_EQ(sys::TypeOf<Mode>().BaseType(), &sys::TypeOf<sys::Enum>());
  EXPECT_TRUE(sys::TypeOf<std::function<void(int)>>().Is(sys::TypeOf<sys::MulticastDelegate>()));
  EXPECT_EQ(sys::TypeOf<std::int32_t>().FullName(), "System.Int32");
  EXPECT_EQ(sys::TypeOf<std::string>().FullName(), "System.String");

  const sys::Type& mode = sys::TypeOf<Mode>();
  EXPECT_EQ(mode.ToText(Mode::On), "On");
  EXPECT_EQ(mode.ToText(Mode::Unnamed), "7");
  EXPECT_EQ(mode.EnumName(7), std::nullopt);
  // The box holds a Mode and not an int, or any_cast would throw.
  EXPECT_EQ(std::any_cast<Mode>(mode.EnumBox(1)), Mode::On);
  EXPECT_EQ(mode.EnumValue(Mode::Unnamed), 7);
}

TEST(Reflection, ATypeWithoutDescriptionIsNamedAfterItsCppName) {
  // The :: of the C++ name turns into a dot.
  EXPECT_EQ(sys::TypeOf<Undescribed>().FullName(), "refl_test.Undescribed");
  EXPECT_EQ(sys::TypeOf<Undescribed>().Name(), "Undescribed");
  EXPECT_TRUE(sys::TypeOf<Undescribed>().GetFields().empty());
  EXPECT_TRUE(sys::TypeOf<Undescribed>().CanCreate());
}

TEST(Reflection, TypesAreFoundByNameOnlyInTheirModule) {
  // A type registers on first use, so both are touched before the searches by name.
  sys::TypeOf<Pos>();
  sys::TypeOf<Derived>();
  EXPECT_EQ(sys::Type::GetType("Pos"), &sys::TypeOf<Pos>());
  EXPECT_EQ(sys::Type::GetType("Pos, Library"), &sys::TypeOf<Pos>());
  EXPECT_EQ(sys::Type::GetType("Game.Derived, Game"), nullptr);  // its module is the library's
  EXPECT_EQ(sys::Type::GetType("Game.Derived"), &sys::TypeOf<Derived>());
  EXPECT_EQ(sys::Type::GetType("System.Int32"), &sys::TypeOf<std::int32_t>());
  EXPECT_EQ(sys::Type::GetType("Nope"), nullptr);
}

TEST(Reflection, ObjectsAreMadeWithTheirParameterlessConstructorAndCompareByTheirOwnEquality) {
  const sys::Type& node = sys::TypeOf<Node>();
  std::any a = node.CreateInstance();
  std::any b = node.CreateInstance();
  ASSERT_NE(node.Unbox(a), nullptr);
  EXPECT_TRUE(node.Equals(node.Unbox(a), node.Unbox(b)));  // Node has operator==
  // Unbox gives the address of the object in the box, so this changes the boxed node itself:
  // values 0 and 3 now differ.
  static_cast<Node*>(node.Unbox(b))->value = 3;
  EXPECT_FALSE(node.Equals(node.Unbox(a), node.Unbox(b)));
  Derived x, y;
  EXPECT_FALSE(sys::TypeOf<Derived>().Equals(&x, &y));  // no equality: identity
  EXPECT_TRUE(sys::TypeOf<Derived>().Equals(&x, &x));
  EXPECT_THROW(sys::TypeOf<IShape>().CreateInstance(), sys::MissingMemberException);
  // A class that holds its own type registers without deadlock.
  EXPECT_EQ(&node.GetField("next")->MemberType(), &node);
}

TEST(Reflection, TypedListsCheckTheirElementsClass) {
  auto list = sys::TypeOf<Node>().MakeList();
  list->Add(sys::ObjectPtr::Of(std::make_shared<Node>()));
  EXPECT_EQ(list->Count(), 1u);
  EXPECT_THROW(list->Add(sys::ObjectPtr::Of(std::make_shared<Pos>())), sys::InvalidCastException);
  // The cast is unchecked and relies on MakeList building a TypedList of Node.
  auto typed = std::static_pointer_cast<sys::TypedList<Node>>(list);
  // The refused Pos left nothing behind.
  EXPECT_EQ(typed->size(), 1u);
}

TEST(Reflection, HandlerListsKeepOrderAndIdentity) {
  sys::EventHandlerList list;
  const sys::EventKey click = sys::EventKey::New();
  const sys::EventKey hover = sys::EventKey::New();
  std::vector<int> calls;
  auto a = sys::MakeDelegate<int>("a", [&](int v) { calls.push_back(v); });
  // Negates its argument, which tells its calls apart from those of the first delegate.
  auto b = sys::MakeDelegate<int>("b", [&](int v) { calls.push_back(-v); });
  list.AddHandler(click, a);
  list.AddHandler(hover, b);
  list.AddHandler(click, b);
  // click now holds a, b, a, while hover has b alone; invoking click's handlers with 1 records 1,
  // -1, 1.
  list.AddHandler(click, a);
  for (const auto& d : list.Get(click)) d->Invoke(1);
  EXPECT_EQ(calls, (std::vector<int>{1, -1, 1}));
  list.RemoveHandler(click, a);  // the last attachment goes
  // Removing the first a instead would leave b, a.
  EXPECT_EQ(list.Get(click), (std::vector<sys::DelegatePtr>{a, b}));
  EXPECT_THROW(a->Invoke(std::string("x")), sys::InvalidCastException);
}

// Used by no other test here, so its first use falls inside the threads below.
struct Late {
  int v = 0;
};
void Describe(sys::TypeBuilder<Late>& b) { b.Name("Late").Field("v", &Late::v); }

TEST(Reflection, ConcurrentFirstUseRegistersOneCompleteType) {
  std::vector<const sys::Type*> seen(8);
  std::vector<std::thread> threads;
  // A thread that saw the type before its field was added would store null and fail the
  // comparison.
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = sys::TypeOf<Late>().GetField("v") ? &sys::TypeOf<Late>() : nullptr; });
  for (auto& t : threads) t.join();
  for (const auto* t : seen) EXPECT_EQ(t, &sys::TypeOf<Late>());
}

}  // namespace
