/*
 * Stands between the menus and the online client and turns missing or badly typed data into plain
 * defaults. Property reads try the accepted kinds in turn and end in Odd, while account calls go
 * through AsAccount and end in an empty answer or in Waits. Odd and Waits both report through
 * Once, whose shared set of keys lets a screen ask on every frame without flooding the log. Stored
 * preferences are read separately, and a damaged one is logged at each read.
 */
#include "lobby/lobby_link.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <mutex>
#include <set>
#include <utility>

#include "core/dev.h"
#include "core/file_utils.h"
#include "engine/reset.h"
#include "engine/value.h"
#include "online/online_link.h"
#include "online/account.h"

namespace lobby {
namespace {

std::set<std::string>& Logged() {
  static std::set<std::string> logged;
  return logged;
}

// The reset empties the one shared set, so the "waits:" keys are forgotten along with the property
// keys.
const engine::StaticResetter kReset("lobby.PropertyLog", [] { ResetPropertyLog(); });

// insert tells whether the key was new; a repeated key drops the message even when its text
// differs.
void Once(const std::string& key, const std::string& message) {
  if (Logged().insert(key).second) Dev::Log::E(message);
}

// The key leaves out the value, so a property that is absent first and of a wrong kind later is
// logged for the absence alone.
void Odd(const net::Entity& e, std::string_view name, const engine::Value* v, const char* reads_as) {
  Once(e.className() + "." + std::string(name),
       "lobby: " + e.className() + " property \"" + std::string(name) + "\" is " +
           (v ? std::string("a ") + v->kindName() + " " + v->ToString() : std::string("absent")) + "; it reads as " +
           reads_as);
}

void Waits(std::string_view what) {
  Once(std::string("waits:") + std::string(what),
       "lobby: " + std::string(what) + " waits for the online client's account; nothing is sent");
}

}  // namespace

bool Connected() { return online::Connected(); }

net::Entity* LobbyAccount() {
  if (!Connected()) return nullptr;
  net::Entity* player = online::Player();
  return player && player->isAccount() ? player : nullptr;
}

// The 64-bit kinds count only within the int32 range: 3000000000 falls through the branches and
// reads as 0, logged, rather than wrapping to a negative number.
std::int32_t PropertyInt(const net::Entity& e, std::string_view name) {
  const engine::Value* v = e.getProperty(name);
  if (v) {
    if (auto i = v->Get<std::int32_t>()) return *i;
    if (auto i = v->Get<std::int64_t>(); i && *i >= INT32_MIN && *i <= INT32_MAX) return static_cast<std::int32_t>(*i);
    if (auto u = v->Get<std::uint64_t>(); u && *u <= INT32_MAX) return static_cast<std::int32_t>(*u);
    if (v->Is<std::string>()) {
      const std::string& s = v->AsString();
      std::int32_t out = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
      // from_chars succeeds on a leading number, so the end check is what refuses "12a". A leading
      // space or plus sign is refused by from_chars itself.
      if (ec == std::errc() && p == s.data() + s.size()) return out;
    }
  }
  Odd(e, name, v, "0");
  return 0;
}

// Unlike PropertyInt this takes no text: "1.5" reads as 0.0 and is logged. Integers beyond 2^53
// may lose their last digits.
double PropertyDouble(const net::Entity& e, std::string_view name) {
  const engine::Value* v = e.getProperty(name);
  if (v) {
    if (auto d = v->Get<double>()) return *d;
    if (auto i = v->Get<std::int64_t>()) return static_cast<double>(*i);
    if (auto u = v->Get<std::uint64_t>()) return static_cast<double>(*u);
  }
  Odd(e, name, v, "0");
  return 0.0;
}

std::string PropertyText(const net::Entity& e, std::string_view name) {
  const engine::Value* v = e.getProperty(name);
  if (v && v->Is<std::string>()) return v->AsString();
  Odd(e, name, v, "\"\"");
  return {};
}

void ResetPropertyLog() { Logged().clear(); }

std::int32_t StoredInt(std::string_view key, std::int32_t fallback) {
  const std::optional<std::string> text = FileUtils::getInstance().ReadFile(key);
  if (!text) return fallback;
  try {
    return FileUtils::ParseInt(*text);
  } catch (const std::exception& e) {
    Dev::Log::E("lobby: the stored \"" + std::string(key) + "\" is damaged (" + e.what() + "); it reads as " +
                std::to_string(fallback));
    return fallback;
  }
}

float StoredFloat(std::string_view key, float fallback) {
  const std::optional<std::string> text = FileUtils::getInstance().ReadFile(key);
  if (!text) return fallback;
  try {
    const float v = FileUtils::ParseFloat(*text);
    // A NaN or an infinity leaves the try block without returning and meets the thrown errors at
    // the shared log line below.
    if (std::isfinite(v)) return v;
  } catch (const std::exception&) {
  }
  Dev::Log::E("lobby: the stored \"" + std::string(key) + "\" is damaged; it reads as " + std::to_string(fallback));
  return fallback;
}

namespace {
// Gives null for an entity of another class, which is the case the callers below test for.
Account* AsAccount(net::Entity& e) { return dynamic_cast<Account*>(&e); }
}  // namespace

bool AccountHasShips(net::Entity& e) {
  Account* a = AsAccount(e);
  return a && !a->avatar_array.empty();
}

bool AccountIsRegister(net::Entity& e) {
  Account* a = AsAccount(e);
  return a && a->isRegister();
}

bool AccountDaily(net::Entity& e) {
  Account* a = AsAccount(e);
  return a && a->daily();
}

std::int32_t AccountDailyDay(net::Entity& e) {
  Account* a = AsAccount(e);
  return a ? a->daily_day() : 0;
}

std::vector<std::string> AccountShipKeys(net::Entity& e) {
  Account* a = AsAccount(e);
  return a ? a->list_av : std::vector<std::string>{};
}

void AccountBuyShip(net::Entity& e, const std::string& key, int type) {
  if (Account* a = AsAccount(e)) a->buyShip(key, type);
  else Waits("buyShip on a player entity that is not the account");
}

void AccountUpdateShip(net::Entity& e, int num, int type) {
  if (Account* a = AsAccount(e)) a->updateShip(num, type);
  else Waits("updateShip on a player entity that is not the account");
}

}  // namespace lobby
