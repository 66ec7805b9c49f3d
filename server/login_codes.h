#pragma once
// The codes of LoginFailed and Kicked. The client acts on 6 only: it makes up a new account name
// and password, so 6 is also what an empty password gets (whatever the name), which lets a
// client that lost its stored password recover with a fresh account.
#include <cstdint>

namespace server::codes {

// LoginFailed
inline constexpr std::int32_t kBusy = 1;         // too many logins waiting or too many connections
inline constexpr std::int32_t kMalformed = 2;    // name or password empty, too long or not printable
inline constexpr std::int32_t kVersion = 3;      // the client's version is not the server's
inline constexpr std::int32_t kBadTicket = 4;    // re-login with an unknown, used or expired ticket
inline constexpr std::int32_t kShuttingDown = 5; // the server is stopping
inline constexpr std::int32_t kWrongPassword = 6;  // a known name with a wrong or empty password
inline constexpr std::int32_t kStoreFailed = 7;  // the account could not be read or created

// Kicked
inline constexpr std::int32_t kLoggedInElsewhere = 1;  // a later login took the account
inline constexpr std::int32_t kIdle = 2;               // nothing received for the idle time-out
inline constexpr std::int32_t kServerStopping = 3;
inline constexpr std::int32_t kProtocol = 4;           // a second login on a logged-in connection

}  // namespace server::codes
