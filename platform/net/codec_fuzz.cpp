// Fuzz target of the wire codec: any bytes as a client frame and as a server frame. What decodes
// must encode back to exactly the same bytes (the encoding is canonical), what does not must say
// why, and a stream reader's look at the header must agree with the whole-frame decoder.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "net/codec.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/net_samples.h"

namespace {

using engine::Bytes;
using engine::Value;
using engine::ValueMap;
using engine::Vector3;
using namespace net;

// Ends the process through abort, so a broken property shows as a crash. Unlike assert, this also
// works when NDEBUG is defined.
void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "codec fuzz: %s\n", what);
  std::abort();
}

// Takes the result of either decoder; `max_frame` must be the limit of that same direction, since
// the size check and the header check both measure against it.
template <class Decoded>
void Check(const Decoded& decoded, std::span<const std::uint8_t> input, std::size_t max_frame) {
  if (decoded) {
    // The comparison covers the whole input, header included, so a count accepted in a longer form
    // than the encoder writes would show up here.
    Require(codec::EncodeFrame(*decoded.message) == Bytes(input.begin(), input.end()),
            "a decoded frame does not encode back to the same bytes");
    Require(input.size() <= max_frame, "a frame above the limit decoded");
  } else {
    Require(!decoded.error.empty(), "a refused frame has no reason");
  }
  // FrameLength takes a span of exactly four bytes, and first<4>() on a shorter input is
  // undefined, so short inputs skip this part.
  if (input.size() >= codec::kHeaderSize) {
    std::string error;
    const auto length = codec::FrameLength(input.first<codec::kHeaderSize>(), max_frame, error);
    // An empty optional is unequal to a size, so this also fails when the header was refused but
    // the frame decoded.
    if (decoded) Require(length == input.size(), "the header's length disagrees with the decoded frame");
    // Agreement runs one way only: a header can pass while its frame is refused. With length 1 and
    // the unknown kind 0x7F, FrameLength gives 5 and the decoder an error.
    if (!length) Require(!decoded && !error.empty(), "a frame whose header is refused decoded");
  }
}

// "Login", "BaseCall-Recharge", ...: the seed's file name.
template <class Message>
std::string Name(const Message& m) {
  std::string name = codec::KindName(m);
  std::visit(
      [&](const auto& x) {
        // Only message types with a `method` member get the suffix; it keeps two calls of one
        // kind, such as Recharge and probe, apart.
        if constexpr (requires { x.method; }) name += "-" + x.method;
      },
      m);
  return name;
}

}  // namespace

void NavalFuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  Check(codec::DecodeClient(input), input, codec::kMaxClientFrame);
  Check(codec::DecodeServer(input), input, codec::kMaxServerFrame);
}

NavalFuzzSeedList NavalFuzzSeeds() {
  // The casts pick the value kind: a bare -3 is an int and goes out as i32. As the probe argument
  // this reaches level 5 of 8: the argument list, the map, then three lists.
  const Value every = Value::MapOf({{"none", Value()},
                                    {"bool", false},
                                    {"i8", std::int8_t{-1}},
                                    {"u8", std::uint8_t{1}},
                                    {"i16", std::int16_t{-2}},
                                    {"u16", std::uint16_t{2}},
                                    {"i32", -3},
                                    {"u32", 3u},
                                    {"i64", std::int64_t{-4}},
                                    {"u64", std::uint64_t{4}},
                                    {"float", 0.5f},
                                    {"double", 0.25},
                                    {"text", "ü"},
                                    {"bytes", Bytes{9}},
                                    {"vector", Vector3(1, 2, 3)},
                                    {"list", Value::ListOf({Value::ListOf({Value::ListOf({1})})})},
                                    {"entity", engine::EntityId{7}}});
  const std::vector<msg::ClientMessage> client = {
      msg::Login{msg::kProtocolVersion, "name", "password", Bytes{'2', '0', '2', '6'}},
      msg::Relogin{77, 1001},
      msg::EntityCall{5, CallSide::Base, "Recharge", {"coin3"}},
      msg::EntityCall{5, CallSide::Cell, "Fire", {3, 32003000, 1, 2}},
      msg::EntityCall{5, CallSide::Base, "probe", {every}},
      msg::Move{5, Vector3(120.5f, 0, -33), Vector3(0, 0, 271)},
      msg::Tick{9},
  };
  const std::vector<msg::ServerMessage> server = {
      msg::LoginOk{77, 1001},
      msg::LoginFailed{6},
      msg::Kicked{1, "logged in elsewhere"},
      msg::Create{5, "Account", true, every.Map()},
      msg::Destroy{5},
      msg::EnterWorld{5},
      msg::LeaveWorld{5},
      msg::Property{5, "limited_offer_time", 0.0},
      samples::RankListCall(5, 50),
      msg::Position{5, Vector3(1, 2, 3), Vector3(0, 0, 90), true},
      msg::Control{5, true},
      msg::TickAck{9},
  };
  NavalFuzzSeedList seeds;
  // EncodeFrame throws EncodeError for a message past a limit, so a new sample has to stay within
  // them.
  for (const auto& m : client) seeds.emplace_back(std::string("client-") + Name(m), codec::EncodeFrame(m));
  for (const auto& m : server) seeds.emplace_back(std::string("server-") + Name(m), codec::EncodeFrame(m));
  return seeds;
}
