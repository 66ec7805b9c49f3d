#pragma once
// The wire form of the messages, shared by the client, the server and the fuzzer.
//
// A frame: a u32 little-endian length of what follows, a message-kind byte, then the message's
// fields. Numbers are fixed-width little-endian; texts, byte strings, lists and maps carry a
// canonical (shortest) unsigned LEB128 count; an engine::Value is a kind tag and its payload
// (every kind but object handles, which mean nothing to the peer).
//
// The same limits hold on both sides: frames from a client up to 64 KiB, from the server up to
// 256 KiB (header included); lists and maps nested at most 8 deep (argument lists and property
// maps count as the first level) with at most 1,024 entries each; texts (valid UTF-8) and byte
// strings at most 1 KiB; floats finite; map keys unique. Decoding accepts exactly the frames
// the encoder makes: a violation, an unknown kind or tag, a truncated frame or a trailing byte
// is an error, and the error names the fault and where it is, never the content.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/value.h"
#include "net/messages.h"

namespace net::codec {

inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::size_t kMaxClientFrame = 64 * 1024;
inline constexpr std::size_t kMaxServerFrame = 256 * 1024;
inline constexpr int kMaxDepth = 8;
inline constexpr std::size_t kMaxEntries = 1024;
inline constexpr std::size_t kMaxText = 1024;

// The message breaks a limit (or holds an object handle); nothing was written.
class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Append one whole frame to `out`; EncodeError leaves `out` as it was.
void Encode(const msg::ClientMessage& message, engine::Bytes& out);
void Encode(const msg::ServerMessage& message, engine::Bytes& out);
engine::Bytes EncodeFrame(const msg::ClientMessage& message);
engine::Bytes EncodeFrame(const msg::ServerMessage& message);

template <class M>
struct Decoded {
  std::optional<M> message;
  // Why the frame was refused ("at byte 9: text is not valid UTF-8"); empty on success.
  std::string error;
  explicit operator bool() const { return message.has_value(); }
};

// Exactly one whole frame, header included.
Decoded<msg::ClientMessage> DecodeClient(std::span<const std::uint8_t> frame);
Decoded<msg::ServerMessage> DecodeServer(std::span<const std::uint8_t> frame);

// For stream readers: the length of the frame that `header` (its first 4 bytes) starts, header
// included; none, with `error` set, when it is shorter than a kind byte or above `max_frame`.
std::optional<std::size_t> FrameLength(std::span<const std::uint8_t, kHeaderSize> header, std::size_t max_frame,
                                       std::string& error);

// Names for logs: "Login", "BaseCall", "TickAck", ...
const char* KindName(const msg::ClientMessage& message);
const char* KindName(const msg::ServerMessage& message);

}  // namespace net::codec
