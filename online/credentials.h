#pragma once
// The made-up account of the online client: random names and passwords drawn from the OS random
// source, and the password sealed at rest (AES-256-GCM) with a key kept in a file of its own
// beside the preference store (mode 0600). Neither text is ever logged.
#include <optional>
#include <string>
#include <string_view>

namespace online {

// 6 to 17 characters from the 75 of the account alphabet (digits, Latin letters and
// "~!@#$%^&*()_+").
std::string RandomCredential();

// The stored form of a password: "sealed1:" and the base64 of nonce, cipher text and tag.
std::string SealPassword(std::string_view plain);
// The password of a stored form; none when it does not open (another key, damaged text).
std::optional<std::string> OpenPassword(std::string_view stored);
// The stored text is in the sealed form (a plain one is re-sealed by the caller).
bool IsSealed(std::string_view stored);

// The sealing key of the current preference store: a file "credentials.key" beside a file
// store, process memory for an in-memory store. Made on first use.
struct SealKey;
const SealKey& CurrentSealKey();

}  // namespace online
