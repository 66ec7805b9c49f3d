/*
 * Checks ClassHelper and DelegateHelper against small types made for the purpose. The Describe
 * overloads register names and members, and the helpers find them through that registration; the
 * types differ in what they leave out, such as a setter, public access or a module. Since a failed
 * SetProperty throws nothing to its caller, the tests look at the object's state, at counters such
 * as writes and removals, and at the captured log, which is cleared between cases so that counts
 * stay exact.
 */
#include "library/storage/class_helper.h"

#include <gtest/gtest.h>

#include "library/storage/delegate_helper.h"
#include "tests/support/engine_fixture.h"

namespace helper_test {

class NoteAttribute : public sys::AttributeOf<NoteAttribute> {
 public:
  explicit NoteAttribute(std::string t = {}) : text(std::move(t)) {}
  std::string text;
};

struct P {
  int a = 1;
  std::optional<std::string> b;
};
// Only a carries a NoteAttribute, so b covers the lookup that finds none.
void Describe(sys::TypeBuilder<P>& b) { b.Name("P").Field("a", &P::a, sys::Attr<NoteAttribute>("first")).Field("b", &P::b); }

struct Vec {
  float x = 0;
  float y = 0;
};
void Describe(sys::TypeBuilder<Vec>& b) {
  b.Name("Vec")
      .Kind(sys::TypeKind::Struct)
      .Property("x", [](const Vec& v) { return v.x; }, [](Vec& v, float x) { v.x = x; })
      .Property("y", [](const Vec& v) { return v.y; }, [](Vec& v, float y) { v.y = y; });
}

// A holder whose property hands out copies, so a nested write must be stored back.
class Holder {
 public:
  Vec Pos() const { return pos_; }
  // Counts each store, so a test can tell a write-back from a value that was never stored.
  void Pos(Vec v) {
    pos_ = v;
    ++writes;
  }
  int writes = 0;
  std::string label = "h";

 private:
  Vec pos_;
  int count_ = 0;
  friend void Describe(sys::TypeBuilder<Holder>& b);
};
// pos_ itself is not registered and so appears in no field list. "label" is a field and "Label" a
// read-only property, which lets the tests tell the two kinds of lookup apart.
void Describe(sys::TypeBuilder<Holder>& b) {
  b.Name("Holder")
      .Field("writes", &Holder::writes)
      .Field("label", &Holder::label)
      .PrivateField("count_", &Holder::count_)
      .Property("pos", [](const Holder& h) { return h.Pos(); }, [](Holder& h, Vec v) { h.Pos(v); })
      .ReadOnlyProperty("Label", [](const Holder& h) { return h.label; })
      .PrivateProperty("Count", [](const Holder& h) { return h.count_; }, [](Holder& h, int c) { h.count_ = c; });
}

// A class whose namespace is also its module's name.
struct Unit {
  int hp = 0;
};
void Describe(sys::TypeBuilder<Unit>& b) {
  b.Name("Fleet.Unit").Module("Fleet").Property("hp", [](const Unit& u) { return u.hp; }, [](Unit& u, int v) { u.hp = v; });
}
struct Stray {
  int hp = 0;
};
// The name has a namespace but no Module is given, so a lookup that expects the module "Fleet"
// finds nothing.
void Describe(sys::TypeBuilder<Stray>& b) {
  b.Name("Fleet.Stray").Property("hp", [](const Stray& u) { return u.hp; }, [](Stray& u, int v) { u.hp = v; });
}

// Keeps its handlers in one keyed list.
class Button {
 public:
  void AddClick(const sys::DelegatePtr& d) { events_->AddHandler(Click, d); }
  void RemoveClick(const sys::DelegatePtr& d) {
    events_->RemoveHandler(Click, d);
    ++removals;
  }
  std::vector<sys::DelegatePtr> Clicks() const { return events_->Get(Click); }
  // Raised only by RemoveClick, so it shows whether handlers were detached through the class
  // itself.
  int removals = 0;

 private:
  std::shared_ptr<sys::EventHandlerList> events_ = std::make_shared<sys::EventHandlerList>();
  // One key shared by all Buttons, registered below as a private static field under the same name
  // as the event.
  static inline const sys::EventKey Click = sys::EventKey::New();
  friend void Describe(sys::TypeBuilder<Button>& b);
};
void Describe(sys::TypeBuilder<Button>& b) {
  b.Name("Button")
      .PrivateReadOnlyProperty("Events", [](const Button& x) { return x.events_; })
      .PrivateStaticField("Click", &Button::Click)
      .Event("Click", [](Button& x, const sys::DelegatePtr& d) { x.AddClick(d); },
             [](Button& x, const sys::DelegatePtr& d) { x.RemoveClick(d); });
}

// Events kept elsewhere: no handler list.
struct Plain {
  int v = 0;
};

}  // namespace helper_test

namespace {

using namespace helper_test;
using Zb::Qn::ClassHelper;
using Zb::Qn::Delegates::DelegateHelper;

class ClassHelperTest : public naval::testing::EngineFixture {};

TEST_F(ClassHelperTest, ListsInstanceMembersPublicOrNot) {
  Holder h;
  std::vector<std::string> fields, props;
  for (auto* f : ClassHelper::GetFields(h)) fields.push_back(f->Name());
  for (auto* p : ClassHelper::GetProperties<Holder>()) props.push_back(p->Name());
  // The comparison fixes the order as well as the names, and private members are part of both
  // lists.
  EXPECT_EQ(fields, (std::vector<std::string>{"writes", "label", "count_"}));
  EXPECT_EQ(props, (std::vector<std::string>{"pos", "Label", "Count"}));
}

TEST_F(ClassHelperTest, GetValueReadsAFieldByItsExactName) {
  Holder h;
  h.label = "x";
  EXPECT_EQ(std::any_cast<std::string>(ClassHelper::GetValue(&h, "label")), "x");
  EXPECT_EQ(std::any_cast<int>(ClassHelper::GetValue(&h, "count_")), 0);  // non-public too
  EXPECT_FALSE(ClassHelper::GetValue(&h, "Label").has_value());           // a property, not a field
  EXPECT_FALSE(ClassHelper::GetValue(&h, "LABEL").has_value());
  EXPECT_FALSE(ClassHelper::GetValue(&h, "").has_value());
  EXPECT_FALSE(ClassHelper::GetValue(static_cast<const Holder*>(nullptr), "label").has_value());
}

TEST_F(ClassHelperTest, ToStringListsEveryFieldOnItsOwnLine) {
  P p;
  // An empty optional leaves nothing behind the colon.
  EXPECT_EQ(ClassHelper::ToString(&p), "[P\n    a:1\n    b:\n]");
  EXPECT_EQ(ClassHelper::ToString(static_cast<const P*>(nullptr)), std::nullopt);
  auto note = ClassHelper::GetAttribute<NoteAttribute>(*sys::TypeOf<P>().GetField("a"));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text, "first");
  EXPECT_EQ(ClassHelper::GetAttribute<NoteAttribute>(*sys::TypeOf<P>().GetField("b")), nullptr);
}

TEST_F(ClassHelperTest, SetPropertyByTypeSetsAPublicPropertyAndLogsEveryFailure) {
  Holder h;
  ClassHelper::SetProperty(h, "pos", Vec{1, 2});
  EXPECT_EQ(h.Pos().y, 2);
  struct Case {
    const char* property;
    std::any value;
    const char* logged;
  };
  // Four ways to fail: an unknown property, one that is not public, one without a setter, and a
  // value of the wrong type. Each has to leave exactly one matching log entry and let no exception
  // out.
  const std::vector<Case> cases = {
      {"nothing", 1, "has no public property 'nothing'"},
      {"Count", 1, "has no public property 'Count'"},  // not public
      {"Label", std::string("y"), "cannot be written"},
      {"pos", 5, "cannot be converted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    log_.Clear();
    ClassHelper::SetProperty(h, c.property, c.value);
    EXPECT_EQ(log_.Count(c.logged), 1u);
  }
  EXPECT_EQ(h.Pos().y, 2);
  EXPECT_EQ(h.label, "h");
  // Only the first call reached the setter; the 5 was refused before it.
  EXPECT_EQ(h.writes, 1);
}

TEST_F(ClassHelperTest, SetPropertyByNameWalksADottedPathAndWritesCopiesBack) {
  Holder h;
  // The getter hands out a copy of {0, 0}, the inner call sets its x to 4.5, and the setter stores
  // that copy once.
  ClassHelper::SetProperty("Holder", sys::ObjectRef::Of(h), "pos.x", 4.5f);
  EXPECT_EQ(h.Pos().x, 4.5f);
  EXPECT_EQ(h.writes, 1);  // the changed copy was stored back
  // One name line for each level of the path: first the type given by the caller, then the type of
  // pos.
  EXPECT_TRUE(log_.Contains("name:Holder"));
  EXPECT_TRUE(log_.Contains("name:Vec"));

  Unit u;
  ClassHelper::SetProperty("Fleet.Unit", sys::ObjectRef::Of(u), "hp", 7);
  EXPECT_EQ(u.hp, 7);
  EXPECT_TRUE(log_.Contains("name:Fleet.Unit, Fleet"));
}

TEST_F(ClassHelperTest, SetPropertyByNameLogsUnknownTypesAndMismatchedObjects) {
  Stray s;
  ClassHelper::SetProperty("Fleet.Stray", sys::ObjectRef::Of(s), "hp", 7);  // its module is not "Fleet"
  EXPECT_EQ(s.hp, 0);
  EXPECT_TRUE(log_.Contains("Could not load type 'Fleet.Stray, Fleet'"));

  log_.Clear();
  Holder h;
  ClassHelper::SetProperty("NoSuchType", sys::ObjectRef::Of(h), "pos.x", 1.f);
  EXPECT_TRUE(log_.Contains("Could not load type 'NoSuchType'"));

  log_.Clear();
  Vec v;
  ClassHelper::SetProperty("Holder", sys::ObjectRef::Of(v), "label", std::string("z"));
  // The name is logged before the property is looked up, so it appears even though the call fails.
  EXPECT_EQ(log_.Entries().size(), 2u);  // the name line and one error

  log_.Clear();
  ClassHelper::SetProperty("Holder", sys::ObjectRef::Of(h), "pos.z", 1.f);  // inner failure: logged, copy stored back
  EXPECT_TRUE(log_.Contains("has no public property 'z'"));
  // h is new and the unknown type never got as far as touching it, so this one write is the
  // unchanged copy going back after the inner failure.
  EXPECT_EQ(h.writes, 1);
}

TEST_F(ClassHelperTest, EventListsAreReadAndDetachedThroughTheClassesOwnRemove) {
  Button b;
  auto one = sys::MakeDelegate<>("one", [] {});
  auto two = sys::MakeDelegate<>("two", [] {});
  // A class that has the event but no handlers yet gives no list rather than an empty one.
  EXPECT_EQ(DelegateHelper::GetObjectEventList(&b, "Click"), std::nullopt);  // nothing attached
  b.AddClick(one);
  b.AddClick(two);
  auto list = DelegateHelper::GetObjectEventList(&b, "Click");
  ASSERT_TRUE(list);
  // Handlers come back in the order they were attached, as the same delegate pointers.
  EXPECT_EQ(*list, (std::vector<sys::DelegatePtr>{one, two}));
  EXPECT_EQ(DelegateHelper::GetObjectEventList(&b, "Hover"), std::nullopt);  // no key field

  DelegateHelper::RemoveEvent(&b, "Click");
  EXPECT_TRUE(b.Clicks().empty());
  // Two handlers and two removals: the list was emptied through RemoveClick, not cleared directly.
  EXPECT_EQ(b.removals, 2);

  Plain p;
  EXPECT_EQ(DelegateHelper::GetObjectEventList(&p, "Click"), std::nullopt);
  // Neither this call nor the one on a null object has a result to compare; the test passes if
  // they return without throwing.
  DelegateHelper::RemoveEvent(&p, "Click");
  DelegateHelper::RemoveEvent(static_cast<Button*>(nullptr), "Click");
}

}  // namespace
