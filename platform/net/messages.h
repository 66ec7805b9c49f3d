#pragma once
// The messages between the client and the server, as plain values. The codec turns them into
// frames and back; the transports carry frames; the client and the development server speak
// only these types. Positions are server units, directions degrees (x roll, y pitch, z yaw).
#include <cstdint>
#include <string>
#include <variant>

#include "engine/math.h"
#include "engine/value.h"
#include "net/bind.h"
#include "net/transport.h"

namespace net::msg {

// What a client sends as Login::version; the server refuses other versions.
inline constexpr std::int32_t kProtocolVersion = 1;

// LoginFailed codes. 6 makes the game give up its stored account for a new one; the others keep
// the credentials for the next attempt.
enum LoginCode : std::int32_t {
  kLoginBusy = 1,           // too many logins or connections for now
  kLoginMalformed = 2,      // a name or password the server does not take (empty name, too long, ...)
  kLoginVersion = 3,        // a protocol version the server does not speak
  kLoginNoSession = 4,      // a Relogin whose ticket is unknown, used or expired
  kLoginShuttingDown = 5,   // the server is stopping
  kLoginWrongPassword = 6,  // a known name with a wrong or empty password
  kLoginStoreFailed = 7,    // the server could not read or create the account
};

// --- Client to server ---

// A full login: the client's version, the account name and password, and free bytes the
// client may attach (empty today).
struct Login {
  std::int32_t version = 0;
  std::string name;
  std::string password;
  engine::Bytes data;
  bool operator==(const Login&) const = default;
};

// Back into the session of an earlier login, with the one-time ticket that login gave.
struct Relogin {
  std::uint64_t uuid = 0;
  std::uint64_t ticket = 0;
  bool operator==(const Relogin&) const = default;
};

// BaseCall and CellCall: RemoteCall with its side.
using EntityCall = RemoteCall;

// The place of an entity this client uploads (the player's, or one it controls).
struct Move {
  std::int32_t id = 0;
  engine::Vector3 position{0.f};
  engine::Vector3 direction{0.f};
  bool operator==(const Move&) const = default;
};

// Heartbeat; the server answers with TickAck carrying the same sequence number.
struct Tick {
  std::uint32_t seq = 0;
  bool operator==(const Tick&) const = default;
};

using ClientMessage = std::variant<Login, Relogin, EntityCall, Move, Tick>;

// --- Server to client ---

struct LoginOk {
  std::uint64_t uuid = 0;
  // One-time: good for one Relogin, then replaced by the LoginOk that answers it.
  std::uint64_t ticket = 0;
  bool operator==(const LoginOk&) const = default;
};

struct LoginFailed {
  std::int32_t code = 0;
  bool operator==(const LoginFailed&) const = default;
};

// The server closed the session (another login took the account, a forged request, ...).
struct Kicked {
  std::int32_t code = 0;
  std::string reason;
  bool operator==(const Kicked&) const = default;
};

// A new entity of a server type; `player` makes it the client's player entity.
struct Create {
  std::int32_t id = 0;
  std::string type;
  bool player = false;
  engine::ValueMap properties;
  bool operator==(const Create&) const = default;
};

struct Destroy {
  std::int32_t id = 0;
  bool operator==(const Destroy&) const = default;
};

struct EnterWorld {
  std::int32_t id = 0;
  bool operator==(const EnterWorld&) const = default;
};

struct LeaveWorld {
  std::int32_t id = 0;
  bool operator==(const LeaveWorld&) const = default;
};

// A property changed on the server (runs the entity's "set_<name>").
struct Property {
  std::int32_t id = 0;
  std::string name;
  engine::Value value;
  bool operator==(const Property&) const = default;
};

// The server calls a method of the client-side entity.
struct Call {
  std::int32_t id = 0;
  std::string method;
  Args args;
  bool operator==(const Call&) const = default;
};

// A new place; `jump` means set at once rather than smoothed towards.
struct Position {
  std::int32_t id = 0;
  engine::Vector3 position{0.f};
  engine::Vector3 direction{0.f};
  bool jump = false;
  bool operator==(const Position&) const = default;
};

// This client now simulates (or no longer simulates) the entity for the server.
struct Control {
  std::int32_t id = 0;
  bool controlled = false;
  bool operator==(const Control&) const = default;
};

struct TickAck {
  std::uint32_t seq = 0;
  bool operator==(const TickAck&) const = default;
};

using ServerMessage = std::variant<LoginOk, LoginFailed, Kicked, Create, Destroy, EnterWorld, LeaveWorld,
                                   Property, Call, Position, Control, TickAck>;

}  // namespace net::msg
