/*
 * Pins down how a Value holds one typed datum: which kind a constructor picks, how the value
 * prints and which reads succeed. Strict reads such as As and AsInt throw ValueTypeError on
 * another kind, while Get hands back an empty optional where it will not convert. Lists and maps
 * nest, are changed in place through references and pointers, and report a bad index or key with
 * std::out_of_range. The tests build their own values and share no state, so their order does not
 * matter.
 */
#include "engine/value.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace engine {
namespace {

// The argument's C++ type alone picks the kind, not its size: 42 is Int32 and 1LL is Int64
// although both would fit a smaller kind.
TEST(Value, ConstructorsChooseTheKind) {
  struct Case {
    Value value;
    ValueKind kind;
    const char* text;
  };
  // The text column also fixes the print format. A whole float gets ".0" so that it cannot be read
  // as an integer (2.f gives 2.0), text is quoted and escaped, bytes are two-digit lowercase hex,
  // and empty ids and handles print as none.
  const Case cases[] = {
      {Value(), ValueKind::None, "none"},
      {Value(nullptr), ValueKind::None, "none"},
      {Value(true), ValueKind::Bool, "true"},
      {Value(std::int8_t{-5}), ValueKind::Int8, "-5"},
      {Value(std::uint8_t{200}), ValueKind::UInt8, "200"},
      {Value(std::int16_t{-300}), ValueKind::Int16, "-300"},
      {Value(std::uint16_t{60000}), ValueKind::UInt16, "60000"},
      {Value(42), ValueKind::Int32, "42"},
      {Value(4000000000u), ValueKind::UInt32, "4000000000"},
      {Value(std::int64_t{-9000000000}), ValueKind::Int64, "-9000000000"},
      {Value(1LL), ValueKind::Int64, "1"},
      {Value(std::numeric_limits<std::uint64_t>::max()), ValueKind::UInt64, "18446744073709551615"},
      {Value(std::size_t{7}), ValueKind::UInt64, "7"},
      {Value(1.5f), ValueKind::Float, "1.5"},
      {Value(0.1f), ValueKind::Float, "0.1"},
      {Value(2.f), ValueKind::Float, "2.0"},
      {Value(0.1), ValueKind::Double, "0.1"},
      {Value(-1e300), ValueKind::Double, "-1e+300"},
      {Value("abc"), ValueKind::Text, "\"abc\""},
      {Value(std::string("q\"\\\n\x01")), ValueKind::Text, "\"q\\\"\\\\\\n\\x01\""},
      {Value(std::string_view("sv")), ValueKind::Text, "\"sv\""},
      {Value(Bytes{0x01, 0xab, 0xff}), ValueKind::Bytes, "bytes[01 ab ff]"},
      {Value(Bytes{}), ValueKind::Bytes, "bytes[]"},
      {Value(Vector3(1, -2.5f, 0)), ValueKind::Vector3, "(1.0, -2.5, 0.0)"},
      {Value(ValueList{}), ValueKind::List, "[]"},
      {Value(ValueMap{}), ValueKind::Map, "{}"},
      {Value(EntityId{12}), ValueKind::Entity, "entity(12)"},
      {Value(EntityId{}), ValueKind::Entity, "entity(none)"},
      {Value(Handle{3, 1}), ValueKind::Object, "object(3:1)"},
      {Value(Handle{}), ValueKind::Object, "object(none)"},
  };
  for (const Case& c : cases) {
    // The expected text is streamed so that a failure names its row.
    EXPECT_EQ(c.value.kind(), c.kind) << c.text;
    EXPECT_EQ(c.value.ToString(), c.text);
  }
  // Names are C strings, so STREQ compares their characters; EXPECT_EQ would compare pointers.
  EXPECT_STREQ(Value(7).kindName(), "int32");
  EXPECT_STREQ(KindName(ValueKind::Vector3), "vector3");
  EXPECT_TRUE(Value().IsNone());
  EXPECT_FALSE(Value(0).IsNone());
  // The variable is typed because a bare nullptr would pick None. A null C string must become
  // empty text instead.
  const char* null_text = nullptr;
  EXPECT_EQ(Value(null_text), Value(""));
}

TEST(Value, ExactReads) {
  // Is and As match the kind exactly: an Int32 is not an Int64, even though 42 would fit.
  const Value i(42);
  EXPECT_TRUE(i.Is<std::int32_t>());
  EXPECT_FALSE(i.Is<std::int64_t>());
  EXPECT_EQ(i.As<int>(), 42);
  EXPECT_EQ(i.AsInt(), 42);
  EXPECT_EQ(Value(2.5f).AsFloat(), 2.5f);
  EXPECT_EQ(Value("hi").AsString(), "hi");
  EXPECT_TRUE(Value(true).AsBool());
  EXPECT_EQ(Value(Vector3(1, 2, 3)).As<Vector3>(), Vector3(1, 2, 3));
  EXPECT_EQ(Value(EntityId{9}).As<EntityId>().id, 9);
  EXPECT_EQ(Value(Handle{4, 2}).As<Handle>(), (Handle{4, 2}));

  // On a non-const Value, As gives a reference to the stored string, so the += changes the value
  // itself and the next read sees "ab".
  Value text("a");
  text.As<std::string>() += "b";
  EXPECT_EQ(text.AsString(), "ab");
}

TEST(Value, MismatchThrowsNamingBothKinds) {
  struct Case {
    Value value;
    // Reads go through a const reference, so the const accessors are the ones under test.
    std::function<void(const Value&)> read;
    const char* message;
  };
  // Strict reads never convert, so int64 7 is refused as int32 and double 1.0 as float. List and
  // Find name the container they need; size(), which also works on maps, names list when the value
  // is neither.
  const Case cases[] = {
      {Value("7"), [](const Value& v) { v.AsInt(); }, "engine::Value: expected int32, got text"},
      {Value(7), [](const Value& v) { v.AsFloat(); }, "engine::Value: expected float, got int32"},
      {Value(std::int64_t{7}), [](const Value& v) { v.AsInt(); }, "engine::Value: expected int32, got int64"},
      {Value(), [](const Value& v) { v.AsBool(); }, "engine::Value: expected bool, got none"},
      {Value(1), [](const Value& v) { v.AsBool(); }, "engine::Value: expected bool, got int32"},
      {Value(1.0), [](const Value& v) { v.AsFloat(); }, "engine::Value: expected float, got double"},
      {Value(true), [](const Value& v) { v.AsString(); }, "engine::Value: expected text, got bool"},
      {Value(ValueMap{}), [](const Value& v) { v.List(); }, "engine::Value: expected list, got map"},
      {Value(ValueList{}), [](const Value& v) { v.Find("k"); }, "engine::Value: expected map, got list"},
      {Value(3), [](const Value& v) { v.size(); }, "engine::Value: expected list, got int32"},
      {Value(EntityId{1}), [](const Value& v) { v.As<Handle>(); }, "engine::Value: expected object, got entity"},
  };
  for (const Case& c : cases) {
    try {
      c.read(c.value);
      // ADD_FAILURE records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "no throw for " << c.message;
    } catch (const ValueTypeError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The exception also carries both kinds as data, so a handler can branch on them without parsing
  // the message.
  try {
    Value("x").As<float>();
    FAIL();
  } catch (const ValueTypeError& e) {
    EXPECT_EQ(e.expected(), ValueKind::Float);
    EXPECT_EQ(e.actual(), ValueKind::Text);
    // Callers that only know runtime_error still get the message.
    const std::runtime_error& base = e;
    EXPECT_NE(std::string(base.what()).find("float"), std::string::npos);
  }
}

// Get decides by the pair of kinds, not by the number held, so a read that works for one value of
// a kind works for every value of it.
TEST(Value, LenientReadsWidenOnlyWithoutLoss) {
  // Exact kinds always read.
  EXPECT_EQ(Value(5).Get<std::int32_t>(), 5);
  EXPECT_EQ(Value("s").Get<std::string>(), "s");
  EXPECT_EQ(Value(true).Get<bool>(), true);

  // Widening integers.
  EXPECT_EQ(Value(std::int8_t{-3}).Get<std::int32_t>(), -3);
  // 250 is above the int8 limit of 127 but well within int16, whose range covers all of uint8.
  EXPECT_EQ(Value(std::uint8_t{250}).Get<std::int16_t>(), 250);
  EXPECT_EQ(Value(std::uint16_t{65535}).Get<std::int32_t>(), 65535);
  // 4000000000 exceeds the int32 maximum of 2147483647, so this fails if the bits pass through a
  // signed 32-bit step.
  EXPECT_EQ(Value(4000000000u).Get<std::int64_t>(), 4000000000LL);
  EXPECT_EQ(Value(std::uint32_t{1}).Get<std::uint64_t>(), 1u);
  // Narrowing or sign changes are refused even when this value would fit.
  EXPECT_EQ(Value(std::int64_t{1}).Get<std::int32_t>(), std::nullopt);
  EXPECT_EQ(Value(std::uint32_t{1}).Get<std::int32_t>(), std::nullopt);
  EXPECT_EQ(Value(1).Get<std::uint32_t>(), std::nullopt);
  // More bits do not help here: an unsigned target cannot hold the negative half of int8.
  EXPECT_EQ(Value(std::int8_t{1}).Get<std::uint64_t>(), std::nullopt);

  // Integers to floating point only where every value is exact.
  EXPECT_EQ(Value(std::int16_t{-12}).Get<float>(), -12.f);
  // A float has 24 significant bits, so every 16-bit integer is exact in it.
  EXPECT_EQ(Value(std::uint16_t{65535}).Get<float>(), 65535.f);
  // 16777217 is 2^24 + 1, the first positive integer a float cannot hold. The next line shows that
  // 1 is refused too, because the rule covers all of int32.
  EXPECT_EQ(Value(16777217).Get<float>(), std::nullopt);
  EXPECT_EQ(Value(1).Get<float>(), std::nullopt);
  // A double has 53 significant bits, enough for every int32 but not for every int64, which is why
  // the next line is refused.
  EXPECT_EQ(Value(16777217).Get<double>(), 16777217.0);
  EXPECT_EQ(Value(std::int64_t{1}).Get<double>(), std::nullopt);

  // Floating point.
  EXPECT_EQ(Value(0.1f).Get<double>(), static_cast<double>(0.1f));
  EXPECT_EQ(Value(0.1).Get<float>(), std::nullopt);
  EXPECT_EQ(Value(2.f).Get<std::int32_t>(), std::nullopt);

  // Bools and numbers never mix; other kinds never convert.
  EXPECT_EQ(Value(true).Get<std::int32_t>(), std::nullopt);
  EXPECT_EQ(Value(1).Get<bool>(), std::nullopt);
  EXPECT_EQ(Value().Get<std::int32_t>(), std::nullopt);
  EXPECT_EQ(Value("1").Get<std::int32_t>(), std::nullopt);
  EXPECT_EQ(Value(7).Get<std::string>(), std::nullopt);
  EXPECT_EQ(Value(EntityId{3}).Get<std::int32_t>(), std::nullopt);
}

TEST(Value, MapKeepsInsertionOrder) {
  ValueMap m;
  m.Set("zeta", 1);
  m.Set("alpha", 2);
  m.Set("mid", 3);
  // Set on an existing key may change the value's kind as well, here from int32 to text.
  m.Set("alpha", "two");  // replaced in place, keeps its position
  ASSERT_EQ(m.size(), 3u);
  std::string keys;
  for (const auto& [key, value] : m) keys += key + ",";
  EXPECT_EQ(keys, "zeta,alpha,mid,");
  EXPECT_EQ(Value(m).ToString(), "{\"zeta\": 1, \"alpha\": \"two\", \"mid\": 3}");

  // Keys are compared case-sensitively.
  EXPECT_TRUE(m.Contains("mid"));
  EXPECT_FALSE(m.Contains("Mid"));
  // ASSERT stops the test here if the key is missing, so the next line cannot dereference null.
  ASSERT_NE(m.Find("zeta"), nullptr);
  EXPECT_EQ(*m.Find("zeta"), Value(1));
  EXPECT_EQ(m.Find("nope"), nullptr);

  // Erase tells whether the key was there, so the second call returns false.
  EXPECT_TRUE(m.Erase("zeta"));
  EXPECT_FALSE(m.Erase("zeta"));
  m.Set("zeta", 9);  // re-added at the end
  EXPECT_EQ(Value(m).ToString(), "{\"alpha\": \"two\", \"mid\": 3, \"zeta\": 9}");

  // A repeated key in a literal keeps its first place and last value.
  const ValueMap literal{{"a", 1}, {"b", 2}, {"a", 3}};
  EXPECT_EQ(Value(literal).ToString(), "{\"a\": 3, \"b\": 2}");

  // Find answers a missing key with null, while At throws and quotes the key.
  try {
    literal.At("missing");
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "engine::Value: map has no key \"missing\"");
  }
}

TEST(Value, NestedListsAndMaps) {
  // Shaped like a battle result: task flags and a nested statistics map.
  Value result = Value::MapOf({{"1", true}, {"2", false}, {"3", true}});
  result.Set("stats", Value::MapOf({{"kill_bb", 2.f}, {"og_hp_left", 0.5f}}));
  result.Set("waves", Value::ListOf({1, Value::ListOf({"a", Vector3(0, 1, 0)}), Value()}));

  // Three flags plus stats and waves make 5; nested entries are not counted.
  EXPECT_EQ(result.size(), 5u);
  EXPECT_TRUE(result.Contains("3"));
  EXPECT_TRUE(result.At("1").AsBool());
  EXPECT_EQ(result.At("stats").At("og_hp_left").AsFloat(), 0.5f);
  // waves refers into result, and the indexes below chain through the inner list without copying
  // it out.
  const Value& waves = result.At("waves");
  EXPECT_EQ(waves.size(), 3u);
  EXPECT_EQ(waves[1][0].AsString(), "a");
  EXPECT_TRUE(waves[2].IsNone());
  EXPECT_EQ(result.ToString(),
            "{\"1\": true, \"2\": false, \"3\": true, \"stats\": {\"kill_bb\": 2.0, \"og_hp_left\": 0.5}, "
            "\"waves\": [1, [\"a\", (0.0, 1.0, 0.0)], none]}");

  // Mutation through the nested accessors.
  result.Find("stats")->Set("kill_dd", 1.f);
  result.Map().Find("waves")->Append("tail");
  EXPECT_EQ(result.At("stats").ToString(), "{\"kill_bb\": 2.0, \"og_hp_left\": 0.5, \"kill_dd\": 1.0}");
  EXPECT_EQ(result.At("waves").size(), 4u);
  EXPECT_THROW(result.List(), ValueTypeError);
}

TEST(Value, ListBoundsAndMutation) {
  Value list = Value::ListOf({10, 20});
  list[0] = Value("ten");
  list.Append(30);
  EXPECT_EQ(list.ToString(), "[\"ten\", 20, 30]");
  // Index 3 equals the size after the append, so it is the first one out of range.
  try {
    (void)list[3];
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "engine::Value: list index 3 out of range (size 3)");
  }
  // The const operator[] checks its bounds as well.
  const Value& constant = list;
  EXPECT_THROW((void)constant[100], std::out_of_range);
  // Indexing a value that is no list is a kind error, not a range error.
  EXPECT_THROW((void)Value(5)[0], ValueTypeError);
  EXPECT_THROW(Value(5).Append(1), ValueTypeError);
  // None does not turn into a map on its first Set.
  EXPECT_THROW(Value().Set("k", 1), ValueTypeError);
}

TEST(Value, Equality) {
  EXPECT_EQ(Value(), Value(nullptr));
  EXPECT_EQ(Value(3), Value(3));
  EXPECT_NE(Value(3), Value(4));
  // Same number, different kind: not equal.
  EXPECT_NE(Value(3), Value(std::int64_t{3}));
  EXPECT_NE(Value(3), Value(3.f));
  EXPECT_NE(Value(1.f), Value(1.0));
  EXPECT_NE(Value(true), Value(1));
  EXPECT_NE(Value(), Value(0));
  EXPECT_EQ(Value("a"), Value(std::string("a")));
  // The ids match, but an entity and an object are different kinds.
  EXPECT_NE(Value(EntityId{1}), Value(Handle{1, 0}));
  EXPECT_EQ(Value(Bytes{1, 2}), Value(Bytes{1, 2}));
  EXPECT_NE(Value(Bytes{1, 2}), Value(Bytes{2, 1}));
  // NaN keeps its floating-point rule inside a Value: it does not even equal itself.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(Value(nan), Value(nan));

  // Lists and maps compare element by element, down through the nesting.
  EXPECT_EQ(Value::ListOf({1, "x", Value::ListOf({2.5})}), Value::ListOf({1, "x", Value::ListOf({2.5})}));
  EXPECT_NE(Value::ListOf({1, "x"}), Value::ListOf({1, "y"}));
  EXPECT_EQ(Value::MapOf({{"a", 1}, {"b", Value::MapOf({{"c", true}})}}),
            Value::MapOf({{"a", 1}, {"b", Value::MapOf({{"c", true}})}}));
  EXPECT_NE(Value::MapOf({{"a", 1}}), Value::MapOf({{"a", 2}}));
  // Order is part of a map's value.
  EXPECT_NE(Value::MapOf({{"a", 1}, {"b", 2}}), Value::MapOf({{"b", 2}, {"a", 1}}));
}

TEST(Value, FloatTextIsShortestAndLocaleFree) {
  struct Case {
    Value value;
    const char* text;
  };
  // Text is the shortest that reads back to the same number in its own width: 0.9f prints 0.9,
  // while the double 0.30000000000000004 needs all 17 digits. Negative zero keeps its sign, and
  // int8 prints as a number, not as a character.
  const Case cases[] = {
      {Value(0.9f), "0.9"},
      {Value(1e-7f), "1e-07"},
      {Value(123456.78f), "123456.78"},
      {Value(-0.f), "-0.0"},
      {Value(std::numeric_limits<float>::infinity()), "inf"},
      {Value(-std::numeric_limits<double>::infinity()), "-inf"},
      {Value(0.30000000000000004), "0.30000000000000004"},
      {Value(std::int8_t{-128}), "-128"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text);
}

}  // namespace
}  // namespace engine
