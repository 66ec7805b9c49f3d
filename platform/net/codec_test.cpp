/*
 * Checks the wire codec in three ways: messages must survive encoding and decoding, hand-written
 * bytes must be refused with a particular error, and some frames must match an exact layout.
 * EveryKind and Nested supply values, Frame puts a correct header before a hand-made body, and
 * ExpectRoundTrip runs a message through the encoder, the matching decoder and the encoder again.
 * The tests share no state. A body starts at frame byte 4, which is how the offsets in expected
 * errors are worked out.
 */
#include "net/codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine::Bytes;
using engine::EntityId;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using engine::Vector3;
using namespace net;
using namespace net::codec;

// One of every value kind that has a wire form, nested once.
Value EveryKind() {
  // Several numbers sit at the ends of their kinds, where a wrong width or sign would change them.
  // Negative zero equals zero under ==, so a lost sign is caught by comparing bytes rather than
  // values.
  return Value::MapOf({{"none", Value()},
                       {"bool", true},
                       {"i8", std::int8_t{-8}},
                       {"u8", std::uint8_t{200}},
                       {"i16", std::int16_t{-30000}},
                       {"u16", std::uint16_t{65535}},
                       {"i32", std::numeric_limits<std::int32_t>::min()},
                       {"u32", std::uint32_t{4000000000u}},
                       {"i64", std::int64_t{-1} << 40},
                       {"u64", std::numeric_limits<std::uint64_t>::max()},
                       {"float", -0.f},
                       {"double", 1e300},
                       {"text", "Schlachtschiff ⚓"},
                       {"bytes", Bytes{0, 255, 7}},
                       {"vector", Vector3(1.5f, -2.f, 3.25f)},
                       {"list", Value::ListOf({1, "two", Value::ListOf({})})},
                       {"entity", EntityId{42}}});
}

// Nested `depth` lists deep, the innermost holding one int.
Value Nested(int depth) {
  // Depth 0 gives the bare int. An argument list around the result is itself a level, so Nested(7)
  // inside a call reaches the full 8.
  Value v = 1;
  for (int i = 0; i < depth; ++i) v = Value(ValueList{v});
  return v;
}

// The length is taken from the body and written low byte first, so 29 bytes of body start with 29,
// 0, 0, 0. As the header is truthful, a refusal comes from the body or its size.
Bytes Frame(const std::vector<std::uint8_t>& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  Bytes out;
  out.reserve(4 + body.size());
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
  for (std::uint8_t b : body) out.push_back(b);
  return out;
}

// `M` has to be the ClientMessage or ServerMessage variant, because the branch is picked by
// comparing types; callers therefore wrap a single message, as in msg::ClientMessage{...}.
template <class M>
void ExpectRoundTrip(const M& message) {
  const Bytes frame = EncodeFrame(message);
  if constexpr (std::is_same_v<M, msg::ClientMessage>) {
    auto back = DecodeClient(frame);
    // On failure this leaves the helper before the dereference below, while the calling test goes
    // on with its next case.
    ASSERT_TRUE(back) << KindName(message) << ": " << back.error;
    EXPECT_TRUE(*back.message == message) << KindName(message);
    EXPECT_EQ(EncodeFrame(*back.message), frame);
  } else {
    auto back = DecodeServer(frame);
    ASSERT_TRUE(back) << KindName(message) << ": " << back.error;
    EXPECT_TRUE(*back.message == message) << KindName(message);
    EXPECT_EQ(EncodeFrame(*back.message), frame);
  }
}

TEST(Codec, EveryClientMessageRoundTrips) {
  const std::vector<msg::ClientMessage> cases = {
      msg::Login{msg::kProtocolVersion, "Kapitän", "p@ss", Bytes{'2', '0', '2', '4'}},
      msg::Login{},
      msg::Relogin{0x1122334455667788ull, ~0ull},
      msg::EntityCall{7, CallSide::Base, "Recharge", {"coin3"}},
      msg::EntityCall{-3, CallSide::Cell, "Fire", {5, 1234567, EveryKind()}},
      msg::Move{12, Vector3(100.5f, 0.f, -3.f), Vector3(0.f, 0.f, 359.9f)},
      msg::Tick{0xFFFFFFFFu},
  };
  for (const auto& m : cases) ExpectRoundTrip(m);
}

TEST(Codec, EveryServerMessageRoundTrips) {
  const std::vector<msg::ServerMessage> cases = {
      msg::LoginOk{1, 2},
      msg::LoginFailed{6},
      msg::Kicked{3, "logged in elsewhere"},
      msg::Create{5, "Account", true, EveryKind().Map()},
      msg::Create{9, "Box", false, {}},
      msg::Destroy{5},
      msg::EnterWorld{5},
      msg::LeaveWorld{5},
      msg::Property{5, "HP", 300},
      msg::Property{5, "nothing", Value()},
      msg::Call{5, "onReqRankList", {Nested(7)}},
      msg::Position{5, Vector3(1, 2, 3), Vector3(0, 0, 90), true},
      msg::Control{5, true},
      msg::TickAck{77},
  };
  for (const auto& m : cases) ExpectRoundTrip(m);
}

TEST(Codec, MoveHasAFixedLittleEndianLayout) {
  const Bytes frame = EncodeFrame(msg::ClientMessage{msg::Move{0x01020304, Vector3(1.f, 0.f, 0.f), Vector3(0.f)}});
  // Header 4, kind 1, id 4 and six floats of 4 make 33 bytes, of which the header counts 29. A
  // failed ASSERT stops here, since the iterators below need 13 bytes to exist.
  ASSERT_EQ(frame.size(), 4u + 1 + 4 + 24);
  // The id 0x01020304 appears as 4, 3, 2, 1; the tenth byte is already the low byte of the first
  // float, whose bits are 0x3F800000.
  EXPECT_EQ((Bytes{frame.begin(), frame.begin() + 10}), (Bytes{29, 0, 0, 0, 0x05, 4, 3, 2, 1, 0x00}));
  EXPECT_EQ((Bytes{frame.begin() + 9, frame.begin() + 13}), (Bytes{0x00, 0x00, 0x80, 0x3F}));  // 1.0f
}

// A sender may gather frames in one buffer: each lands after the last whole, as it would alone.
TEST(Codec, FramesAppendToOneBuffer) {
  const std::vector<msg::ServerMessage> messages = {
      msg::Position{5, Vector3(1, 2, 3), Vector3(0, 0, 90), true},
      msg::Call{5, "onReqRankList", {Nested(7), Value(std::string(300, 'r'))}},
      msg::TickAck{77},
  };
  // With an empty buffer, a length written at the buffer's front instead of the frame's own start
  // would look right for the first message, so other starts are tried too. The 300-byte text needs
  // a two-byte count, 0xAC 0x02.
  for (std::size_t start : {0u, 3u, 61u, 200u}) {
    Bytes out(start, 7);
    Bytes expected = out;
    for (const auto& m : messages) {
      Encode(m, out);
      const Bytes alone = EncodeFrame(m);
      expected.insert(expected.end(), alone.begin(), alone.end());
    }
    EXPECT_EQ(out, expected) << start;
  }
}

TEST(Codec, LimitsAreExactOnBothSides) {
  // At the limit encodes and decodes; one past it is refused by the encoder.
  const std::string text(kMaxText, 'x');
  ExpectRoundTrip(msg::ClientMessage{msg::EntityCall{1, CallSide::Base, text, {Bytes(kMaxText, 1)}}});
  ExpectRoundTrip(msg::ClientMessage{msg::EntityCall{1, CallSide::Base, "m", {Nested(kMaxDepth - 1)}}});
  ExpectRoundTrip(msg::ClientMessage{msg::EntityCall{1, CallSide::Base, "m", Args(kMaxEntries, 0)}});

  // 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot continue. The 70 texts hold 71,680 bytes
  // before tags and counts, past a client frame but well within a server frame's 262,144.
  const std::vector<std::pair<msg::ClientMessage, std::string>> refused = {
      {msg::EntityCall{1, CallSide::Base, text + "x", {}}, "longer than 1024"},
      {msg::EntityCall{1, CallSide::Base, "m", {Bytes(kMaxText + 1, 1)}}, "longer than 1024"},
      {msg::EntityCall{1, CallSide::Base, "m", {Nested(kMaxDepth)}}, "nested"},
      {msg::EntityCall{1, CallSide::Base, "m", Args(kMaxEntries + 1, 0)}, "1024 entries"},
      {msg::EntityCall{1, CallSide::Base, "m", {std::nanf("")}}, "not finite"},
      {msg::EntityCall{1, CallSide::Base, "m", {std::numeric_limits<double>::infinity()}}, "not finite"},
      {msg::Move{1, Vector3(INFINITY, 0, 0), Vector3(0)}, "not finite"},
      {msg::EntityCall{1, CallSide::Base, "m", {engine::Handle{}}}, "object handle"},
      {msg::Login{1, std::string("\xC3\x28"), "", {}}, "UTF-8"},
      // 70 texts of 1 KiB: every part within its limit, the frame above 64 KiB.
      {msg::EntityCall{1, CallSide::Base, "m", Args(70, Value(text))}, "above the limit of 65536"},
  };
  for (const auto& [message, why] : refused) {
    // Starts non-empty, so both leftover output and a cleared buffer would be caught.
    Bytes out{9, 9};
    try {
      Encode(message, out);
      ADD_FAILURE() << "encoded: " << why;
    } catch (const EncodeError& e) {
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
    }
    EXPECT_EQ(out, (Bytes{9, 9})) << "a refused message leaves the buffer as it was";
  }
  // The server's frames may be larger.
  ExpectRoundTrip(msg::ServerMessage{msg::Call{1, "m", Args(70, Value(text))}});
}

TEST(Codec, MalformedFramesAreRefusedWithAReasonThatHidesTheContent) {
  const Bytes tick = EncodeFrame(msg::ClientMessage{msg::Tick{1}});
  Bytes trailing = tick;
  trailing.push_back(0);
  trailing[0] += 1;  // the length covers the extra byte, the message does not
  Bytes long_header = tick;
  long_header.push_back(0);  // one byte past the announced length

  struct Case {
    const char* name;
    Bytes frame;
    std::string error;
  };
  // Bodies starting with 0x03 go on with four id bytes, the method's count and name, the argument
  // count, then the first value's tag at body byte 8, frame byte 12. Counts are LEB128: 0x81 0x08
  // is 1 + 8 * 128 = 1025, one past the limit, and 0x81 0x00 is 1 spelled in two bytes. 0xC0 0xAF
  // is an overlong '/', and 0xED 0xA0 0x80 would be U+D800. In the map with a repeated key, the
  // second key begins at frame byte 17.
  const std::vector<Case> cases = {
      {"empty", {}, "shorter than its header"},
      {"no kind", Frame({}), "no message kind"},
      {"unknown kind", Frame({0x7F}), "unknown client message kind"},
      {"server kind to the server", EncodeFrame(msg::ServerMessage{msg::TickAck{1}}), "unknown client message kind"},
      {"truncated", Bytes(tick.begin(), tick.end() - 1), "ends early"},
      {"trailing byte inside the frame", trailing, "bytes follow the message"},
      {"byte after the frame", long_header, "bytes follow the frame"},
      {"too large", Frame(std::vector<std::uint8_t>(kMaxClientFrame, 0x06)), "above the limit of 65536"},
      {"unknown tag", Frame({0x03, 1, 0, 0, 0, 1, 'm', 1, 0x7E}), "at byte 12: unknown value tag"},
      {"bad bool", Frame({0x03, 1, 0, 0, 0, 1, 'm', 1, 1, 2}), "neither 0 nor 1"},
      {"long varint", Frame({0x03, 1, 0, 0, 0, 0x81, 0x00}), "shortest form"},
      {"endless varint", Frame({0x03, 1, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80}), "longer than 1024"},
      {"text over the limit", Frame({0x03, 1, 0, 0, 0, 0x81, 0x08}), "longer than 1024"},
      {"bad UTF-8", Frame({0x03, 1, 0, 0, 0, 2, 0xC0, 0xAF, 0}), "not valid UTF-8"},
      {"surrogate", Frame({0x03, 1, 0, 0, 0, 3, 0xED, 0xA0, 0x80, 0}), "not valid UTF-8"},
      {"NaN", Frame({0x03, 1, 0, 0, 0, 1, 'm', 1, 10, 0, 0, 0xC0, 0x7F}), "not finite"},
      {"too many entries", Frame({0x03, 1, 0, 0, 0, 1, 'm', 0x81, 0x08}), "more than 1024 entries"},
      {"list promises more than it holds", Frame({0x03, 1, 0, 0, 0, 1, 'm', 3, 0}), "ends early"},
      {"repeated key", Frame({0x03, 1, 0, 0, 0, 1, 'm', 1, 16, 2, 1, 'k', 0, 1, 'k', 0}), "at byte 17: a map repeats"},
      {"object tag", Frame({0x03, 1, 0, 0, 0, 1, 'm', 1, 18}), "unknown value tag"},
  };
  for (const Case& c : cases) {
    const auto decoded = DecodeClient(c.frame);
    EXPECT_FALSE(decoded) << c.name;
    EXPECT_NE(decoded.error.find(c.error), std::string::npos) << c.name << ": " << decoded.error;
  }

  // Nine levels: the argument list and eight nested lists.
  std::vector<std::uint8_t> deep = {0x03, 1, 0, 0, 0, 1, 'm', 1};
  // 15 is the list tag and 1 its entry count. The 0 added afterwards is a none value, which
  // completes the frame and leaves the depth as its one fault.
  for (int i = 0; i < kMaxDepth; ++i) deep.insert(deep.end(), {15, 1});
  deep.push_back(0);
  EXPECT_NE(DecodeClient(Frame(deep)).error.find("nested more than 8 deep"), std::string::npos);
}

TEST(Codec, AFaultInAVectorNamesTheFloatItIsIn) {
  // A Move's floats start at byte 9 (header 4, kind 1, id 4), one every 4 bytes.
  const Bytes good = EncodeFrame(msg::ClientMessage{msg::Move{7, Vector3(1, 2, 3), Vector3(4, 5, 6)}});
  const std::vector<std::uint8_t> body(good.begin() + 4, good.end());
  for (std::size_t k = 0; k < 6; ++k) {
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY}) {
      std::vector<std::uint8_t> b = body;
      const auto bits = std::bit_cast<std::uint32_t>(bad);
      // Body offset 5 + 4k is frame offset 9 + 4k: float 3, the first of the second vector, is
      // written at body byte 17 and reported at 21.
      for (std::size_t i = 0; i < 4; ++i) b[5 + 4 * k + i] = static_cast<std::uint8_t>(bits >> (8 * i));
      EXPECT_EQ(DecodeClient(Frame(b)).error, "at byte " + std::to_string(9 + 4 * k) + ": a float is not finite")
          << "float " << k;
    }
  }
  // Frame announces just the bytes kept, so the shortage shows while the floats are read. With 10
  // kept, two floats are whole and the error names the third, at 9 + 8 = 17.
  for (std::size_t kept = 0; kept < 24; ++kept) {
    const std::vector<std::uint8_t> b(body.begin(), body.begin() + 5 + static_cast<std::ptrdiff_t>(kept));
    EXPECT_EQ(DecodeClient(Frame(b)).error, "at byte " + std::to_string(9 + 4 * (kept / 4)) + ": the frame ends early")
        << kept << " float bytes";
  }
  const auto decoded = DecodeClient(good);
  ASSERT_TRUE(decoded) << decoded.error;
  EXPECT_EQ(*decoded.message, (msg::ClientMessage{msg::Move{7, Vector3(1, 2, 3), Vector3(4, 5, 6)}}));
}

TEST(Codec, EveryTruncationAndByteFlipOfARichFrameFailsCleanlyOrStaysCanonical) {
  const Bytes frame = EncodeFrame(msg::ServerMessage{msg::Create{5, "Avatar", true, EveryKind().Map()}});
  // The header still announces the full length, so a prefix has to fail wherever the cut falls; n
  // = 0 is the empty input.
  for (std::size_t n = 0; n < frame.size(); ++n) {
    EXPECT_FALSE(DecodeServer(std::span(frame.data(), n))) << "prefix of " << n;
  }
  for (std::size_t i = 0; i < frame.size(); ++i) {
    Bytes flipped = frame;
    // XOR with a non-zero constant is sure to change the byte. Some results still decode: an
    // entity id whose low byte goes from 5 to 0x5F is simply 95, and must encode back to the
    // flipped bytes.
    flipped[i] ^= 0x5A;
    const auto decoded = DecodeServer(flipped);
    if (decoded) {
      EXPECT_EQ(EncodeFrame(*decoded.message), flipped) << "byte " << i;
    } else {
      EXPECT_FALSE(decoded.error.empty());
    }
  }
}

TEST(Codec, FrameLengthReadsTheHeaderForStreams) {
  std::string error;
  const Bytes tick = EncodeFrame(msg::ClientMessage{msg::Tick{1}});
  EXPECT_EQ(FrameLength(std::span(tick).first<4>(), kMaxClientFrame, error), tick.size());
  const Bytes big = {0xFD, 0xFF, 0x00, 0x00};  // 65533 + 4 bytes
  EXPECT_FALSE(FrameLength(std::span(big).first<4>(), kMaxClientFrame, error));
  EXPECT_NE(error.find("65537 bytes is above the limit of 65536"), std::string::npos) << error;
  // The same header is refused or accepted by `max_frame` alone: 65,537 is one past the client's
  // limit and far below the server's.
  EXPECT_TRUE(FrameLength(std::span(big).first<4>(), kMaxServerFrame, error));
}

}  // namespace
