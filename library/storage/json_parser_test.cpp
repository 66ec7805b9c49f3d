/*
 * Sends object graphs through the text form and back and checks what survives, what is refused and
 * what is freed. The classes at the top are registered with the reflection layer by their Describe
 * functions, each built to bring out one behaviour of the serialiser. Most tests go through the
 * JsonParser facade; those on truncated or altered data call the binary formatter directly, and
 * one swaps in a recording library to see the facade's own calls.
 */
#include "library/storage/json_parser.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "library/storage/binary_formatter.h"
#include "tests/support/engine_fixture.h"

namespace json_test {

// The fields are private and only the three properties are registered, so a round trip has to go
// through the getters and setters.
class Person {
 public:
  const std::string& Name() const { return name_; }
  void Name(std::string n) { name_ = std::move(n); }
  int Age() const { return age_; }
  void Age(int a) { age_ = a; }
  sys::DateTime Birthday() const { return birthday_; }
  void Birthday(sys::DateTime b) { birthday_ = b; }

 private:
  std::string name_;
  int age_ = 0;
  sys::DateTime birthday_;
};
void Describe(sys::TypeBuilder<Person>& b) {
  b.Name("JsonTest.Person")
      .Attributes(sys::Attr<sys::SerializableAttribute>())
      .Property("Name", [](const Person& p) { return p.Name(); }, [](Person& p, std::string v) { p.Name(v); })
      .Property("Age", [](const Person& p) { return p.Age(); }, [](Person& p, int v) { p.Age(v); })
      .Property("Birthday", [](const Person& p) { return p.Birthday(); }, [](Person& p, sys::DateTime v) { p.Birthday(v); });
}

enum class Side { Left = 0, Right = 1 };
void Describe(sys::TypeBuilder<Side>& b) { b.Name("JsonTest.Side").EnumMember("Left", Side::Left).EnumMember("Right", Side::Right); }

// Held by value inside Node, which tests a nested struct as opposed to a referenced object.
struct Spot {
  float x = 0;
  float y = 0;
};
void Describe(sys::TypeBuilder<Spot>& b) {
  b.Name("JsonTest.Spot").Attributes(sys::Attr<sys::SerializableAttribute>()).Field("x", &Spot::x).Field("y", &Spot::y);
}

// Every kind the serialiser writes, and references between objects.
struct Node {
  std::string label;
  std::int16_t small = 0;
  std::int64_t big = 0;
  double ratio = 0;
  bool flag = false;
  Side side = Side::Left;
  sys::TimeSpan span;
  std::optional<std::string> maybe;
  Spot spot;
  std::shared_ptr<Node> next;
  std::shared_ptr<Node> other;
  // Must be empty for a Node to be written; a handler in it makes the serialiser throw.
  std::function<void()> onTouch;
};
void Describe(sys::TypeBuilder<Node>& b) {
  b.Name("JsonTest.Node")
      .Attributes(sys::Attr<sys::SerializableAttribute>())
      .Field("label", &Node::label)
      .Field("small", &Node::small)
      .Field("big", &Node::big)
      .Field("ratio", &Node::ratio)
      .Field("flag", &Node::flag)
      .Field("side", &Node::side)
      .Field("span", &Node::span)
      .Field("maybe", &Node::maybe)
      .Field("spot", &Node::spot)
      .Field("next", &Node::next)
      .Field("other", &Node::other)
      .Field("onTouch", &Node::onTouch);
}

// Registered but without SerializableAttribute, which is what makes the serialiser refuse it.
struct Unmarked {
  int v = 0;
};
void Describe(sys::TypeBuilder<Unmarked>& b) { b.Name("JsonTest.Unmarked").Field("v", &Unmarked::v); }

// Carries the attribute itself while its member's class does not, so a refusal shows that the
// check reaches into members and is not made on the root alone.
struct Holder {
  std::shared_ptr<Unmarked> inner = std::make_shared<Unmarked>();
};
void Describe(sys::TypeBuilder<Holder>& b) {
  b.Name("JsonTest.Holder").Attributes(sys::Attr<sys::SerializableAttribute>()).Field("inner", &Holder::inner);
}

// Counts the links alive, to see that a failed read frees every one it made.
struct Link;
// Puts a value between two links, so that the way back in a cycle runs through a struct member and
// not straight from one object to the next.
struct Hook {
  std::shared_ptr<Link> to;
};
struct Link {
  Link() { ++alive; }
  // Copies have to be counted too, because the destructor also runs for them; without this the
  // count would fall below the number of live links.
  Link(const Link& other) : next(other.next), hook(other.hook), tail(other.tail) { ++alive; }
  ~Link() { --alive; }
  std::shared_ptr<Link> next;
  Hook hook;  // held by value, pointing back
  // Registered last, so that a read can fail here after next and hook have been filled in.
  std::string tail;
  static inline int alive = 0;
};
void Describe(sys::TypeBuilder<Hook>& b) {
  b.Name("JsonTest.Hook").Attributes(sys::Attr<sys::SerializableAttribute>()).Field("to", &Hook::to);
}
void Describe(sys::TypeBuilder<Link>& b) {
  b.Name("JsonTest.Link")
      .Attributes(sys::Attr<sys::SerializableAttribute>())
      .Field("next", &Link::next)
      .Field("hook", &Link::hook)
      .Field("tail", &Link::tail);
}

}  // namespace json_test

namespace {

using namespace json_test;
using Zb::Datas::Json::JsonLib;
using Zb::Datas::Json::JsonParser;
using Zb::Datas::Json::SysJsonLib;

class JsonParserTest : public naval::testing::EngineFixture {};

// Makes a new object on each call, so that no test sees another's changes.
std::shared_ptr<Person> Thomas() {
  auto p = std::make_shared<Person>();
  p->Name("Thomas More");
  p->Age(57);
  p->Birthday(sys::DateTime(1478, 2, 7));
  return p;
}

TEST_F(JsonParserTest, AnObjectComesBackWithEveryMemberThroughTheText) {
  const std::string text = JsonParser::ObjectToJson(Thomas());
  auto back = JsonParser::JsonToObject<Person>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Name(), "Thomas More");
  EXPECT_EQ(back->Age(), 57);
  EXPECT_EQ(back->Birthday(), sys::DateTime(1478, 2, 7));
  // A copy taken by value serialises alike.
  EXPECT_EQ(JsonParser::JsonToObject<Person>(JsonParser::ObjectToJson(*Thomas()))->Age(), 57);
}

TEST_F(JsonParserTest, BytesAboveAsciiAndSharedOrCyclicReferencesSurvive) {
  auto a = std::make_shared<Node>();
  auto b = std::make_shared<Node>();
  a->label = "Größe \xF0\x9F\x9A\xA2";  // non-ASCII text
  a->small = -2;
  // The lowest 64-bit value, whose sign and every byte must come back.
  a->big = INT64_MIN;
  // -0.1 has no exact binary form, so the exact comparison below would show a loss of digits on
  // the way.
  a->ratio = -0.1;
  a->flag = true;
  a->side = Side::Right;
  // A negative span with all its parts set, from days down to milliseconds.
  a->span = -sys::TimeSpan(1, 2, 3, 4, 5);
  a->maybe = "m";
  a->spot = {1.5f, -2.f};
  a->next = b;
  a->other = b;  // shared
  b->next = a;   // cycle
  b->label = "b";

  auto back = JsonParser::JsonToObject<Node>(JsonParser::ObjectToJson(a));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->label, a->label);
  EXPECT_EQ(back->small, -2);
  EXPECT_EQ(back->big, INT64_MIN);
  EXPECT_EQ(back->ratio, -0.1);
  EXPECT_TRUE(back->flag);
  EXPECT_EQ(back->side, Side::Right);
  EXPECT_EQ(back->span, a->span);
  EXPECT_EQ(back->maybe, "m");
  EXPECT_EQ(back->spot.y, -2.f);
  ASSERT_TRUE(back->next);
  // Compares pointers, not contents: two equal copies of b would fail here.
  EXPECT_EQ(back->next, back->other);   // still one object
  EXPECT_EQ(back->next->next, back);    // still a cycle
  EXPECT_FALSE(back->next->maybe);
  EXPECT_EQ(back->next->label, "b");
  a->next.reset();  // break the cycles so both graphs are freed
  b->next.reset();
  // One cut is enough: next and other both lead to the same node, and that node no longer leads
  // back.
  back->next->next.reset();
}

TEST_F(JsonParserTest, ANullGraphGivesNull) {
  // A null graph still has a text of its own; an empty text is an error, as the truncation test
  // shows.
  const std::string text = JsonParser::ObjectToJson(std::shared_ptr<Person>());
  EXPECT_EQ(JsonParser::JsonToObject<Person>(text), nullptr);
  EXPECT_FALSE(JsonParser::JsonToObject(text, &sys::TypeOf<Person>()).has_value());
}

TEST_F(JsonParserTest, WhatCannotBeWrittenRaisesToTheCaller) {
  EXPECT_THROW(JsonParser::ObjectToJson(std::make_shared<Unmarked>()), sys::SerializationException);
  // Holder's default member already points to an Unmarked, so nothing needs to be set for the
  // failure.
  EXPECT_THROW(JsonParser::ObjectToJson(std::make_shared<Holder>()), sys::SerializationException);  // inside too
  auto n = std::make_shared<Node>();
  n->onTouch = [] {};
  EXPECT_THROW(JsonParser::ObjectToJson(n), sys::SerializationException);
  n->onTouch = nullptr;
  EXPECT_NO_THROW(JsonParser::ObjectToJson(n));  // an empty delegate is null
}

TEST_F(JsonParserTest, TextThatHoldsNoGraphRaisesAndSoDoesEveryTruncation) {
  EXPECT_THROW(JsonParser::JsonToObject<Person>("hello"), sys::SerializationException);
  EXPECT_THROW(JsonParser::JsonToObject<Person>(""), sys::SerializationException);
  auto node = std::make_shared<Node>();
  node->label = "long enough to cut";
  // A second node makes some of the cuts fall inside a nested object.
  node->next = std::make_shared<Node>();
  // Cuts are made in the bytes and not in the text, where a cut could split a two-byte character
  // and turn it into '?' instead of just shortening the data.
  const auto bytes = sys::BinaryFormatter::Serialize(std::any(node), sys::TypeOf<Node>());
  // Stops short of the full size, so each round is a proper prefix, beginning with no bytes at
  // all.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(sys::BinaryFormatter::Deserialize(cut), sys::SerializationException);
  }
}

TEST_F(JsonParserTest, AFailedReadOfACycleFreesEveryObjectItMade) {
  std::vector<std::uint8_t> bytes;
  {
    auto a = std::make_shared<Link>();
    a->next = std::make_shared<Link>();
    a->next->hook.to = a;  // the cycle is complete before the root's last member is read
    a->tail = "the last member of the root";
    bytes = sys::BinaryFormatter::Serialize(std::any(a), sys::TypeOf<Link>());
    // The source graph is a cycle of shared pointers as well; left closed, it would outlive this
    // block and the count below would not be 0.
    a->next->hook.to = nullptr;
  }
  // The later checks compare with 0, so they mean something only if the source objects are gone by
  // now.
  ASSERT_EQ(Link::alive, 0);
  std::vector<std::vector<std::uint8_t>> broken;
  for (std::size_t n = 0; n < bytes.size(); ++n) broken.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  // The root's last member renamed to one the class does not have: read after the whole cycle.
  std::vector<std::uint8_t> renamed = bytes;
  // The byte 4 equals the length of the name after it; the octal escape ends there because 't' is
  // no octal digit.
  const std::string name = "\4tail";
  // The search takes the last match, since the name can occur earlier in the data and the root's
  // own member is wanted.
  const auto at = std::find_end(renamed.begin(), renamed.end(), name.begin(), name.end());
  ASSERT_NE(at, renamed.end());
  // "tail" becomes "fail": the length stays 4, so the rest of the data keeps its place and only
  // the name is wrong.
  at[1] = 'f';
  broken.push_back(renamed);
  for (std::size_t i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(sys::BinaryFormatter::Deserialize(broken[i]), sys::SerializationException);
    // Checked in every round, so a leak is reported at the input that caused it.
    EXPECT_EQ(Link::alive, 0);
  }
  // A whole read keeps its cycle, as the caller asked for.
  const auto whole = sys::BinaryFormatter::Deserialize(bytes);
  auto root = std::any_cast<std::shared_ptr<Link>>(whole.value);
  ASSERT_TRUE(root->next);
  EXPECT_EQ(root->next->hook.to, root);
  // The root and its next; the source objects were freed earlier and do not count.
  EXPECT_EQ(Link::alive, 2);
  // Opens the cycle, so that both links go when whole and root leave scope.
  root->next->hook.to = nullptr;
}

TEST_F(JsonParserTest, TheTextOfAnotherClassIsATypeError) {
  const std::string text = JsonParser::ObjectToJson(std::make_shared<Node>());
  EXPECT_THROW(JsonParser::JsonToObject<Person>(text), sys::InvalidCastException);
  // The untyped form does not check.
  const std::any box = JsonParser::JsonToObject(text, &sys::TypeOf<Person>());
  // The pointer form of any_cast gives null for another type instead of throwing, so this asks
  // what the box holds.
  EXPECT_NE(std::any_cast<std::shared_ptr<Node>>(&box), nullptr);
}

TEST_F(JsonParserTest, TheTextKeepsEveryByteAndOtherCharactersBecomeQuestionMarks) {
  const std::vector<std::uint8_t> all = [] {
    std::vector<std::uint8_t> v;
    for (int i = 0; i < 256; ++i) v.push_back(static_cast<std::uint8_t>(i));
    return v;
  }();
  EXPECT_EQ(SysJsonLib::TextToBytes(SysJsonLib::BytesToText(all)), all);
  // 0xFF becomes C3 BF: 0xC0 | 3 and 0x80 | 0x3F.
  EXPECT_EQ(SysJsonLib::BytesToText({0x41, 0xFF}), "A\xC3\xBF");
  struct Case {
    std::string text;
    std::vector<std::uint8_t> bytes;
  };
  // A well-formed character outside the range costs one '?' however long it is: three bytes for
  // U+20AC, two for the overlong 'A', whose code works out as 0x41. In the second case the literal
  // is split because the hex escape would otherwise take in the 'a'.
  const std::vector<Case> cases = {
      {"\xE2\x82\xAC", {'?'}},          // U+20AC
      {"\xFF" "a", {'?', 'a'}},         // not UTF-8
      {"\xC3", {'?'}},                  // cut short
      {"\xC1\x81", {'?'}},              // an overlong 'A'
  };
  for (const auto& c : cases) EXPECT_EQ(SysJsonLib::TextToBytes(c.text), c.bytes);
}

// Records what the facade hands it.
class RecordingLib : public JsonLib {
 public:
  using JsonLib::JsonToObject;
  using JsonLib::ObjectToJson;
  std::any JsonToObjectOf(const std::string& json, const sys::Type& type) override {
    calls.push_back("of:" + json + ":" + type.Name());
    // A Person whatever type was asked for, which is enough because the test asks for Person only.
    return std::make_shared<Person>();
  }
  std::any JsonToObject(const std::string& json, const sys::Type*) override {
    calls.push_back("untyped:" + json);
    return {};
  }
  std::string ObjectToJson(const std::any&, const sys::Type& type) override {
    calls.push_back("to:" + type.Name());
    return "text";
  }
  std::vector<std::string> calls;
};

TEST_F(JsonParserTest, TheFacadePassesStraightToItsReplaceableLibrary) {
  auto lib = std::make_shared<RecordingLib>();
  JsonParser::jsonLib(lib);
  EXPECT_EQ(JsonParser::ObjectToJson(Thomas()), "text");
  EXPECT_TRUE(JsonParser::JsonToObject<Person>("x"));
  JsonParser::JsonToObject("y", nullptr);
  // The names are the short ones, without the "JsonTest." in front. The typed calls arrive at the
  // run-time-typed operations with the type filled in, and the order shows one library call for
  // each facade call.
  EXPECT_EQ(lib->calls, (std::vector<std::string>{"to:Person", "of:x:Person", "untyped:y"}));
}

TEST_F(JsonParserTest, TheDefaultLibraryIsBackAfterAReset) {
  // Sets nothing up itself: it relies on the state each test starts from, even when the recording
  // library was installed before it.
  EXPECT_NE(std::dynamic_pointer_cast<SysJsonLib>(JsonParser::jsonLib()), nullptr);
}

}  // namespace
