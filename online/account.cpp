/*
 * Represents the player's account on the client: it sends requests to the server with baseCall and
 * turns the server's calls into local events with fireOut. The constructor binds the handlers by
 * name; onInit then announces the login, takes over flag and score, and asks for the ships, which
 * arrive in onReqAvatarList. The owned ships live in three containers that have to change
 * together: avatars maps a dbid to its record, avatar_array maps a ship key to its dbid, and
 * list_av holds the keys in order of arrival. Requests that name a ship by number go through
 * avatar_array to find the dbid the server expects.
 */
#include "online/account.h"

#include <algorithm>
#include <optional>

#include "content/my_environment.h"
#include "engine/log.h"
#include "lobby/ship_names.h"
#include "net/app.h"
#include "net/event.h"
#include "online/client_app.h"

using Korvel::Constant::MyEnvironment;

namespace {

constexpr std::string_view kChannel = "online";

void Debug(const std::string& text) { engine::Log::Debug(kChannel, text); }

// updateShip and buyShip fire this with true around their request; the handlers of replies, such
// as onUpdateShip, fire it with false.
void Juhua(bool show) { net::Event::fireOut("juhua", {engine::Value(show)}); }

}  // namespace

// Gives nothing both for a missing dbid and for one that is not an unsigned 64-bit value, so
// callers need a single test.
std::optional<std::uint64_t> DbidOf(const engine::ValueMap& record) {
  const engine::Value* v = record.Find("dbid");
  return v ? v->Get<std::uint64_t>() : std::nullopt;
}

// Name and flag start from the environment's values, so changeName and changeFlag announce only
// what differs from those.
Account::Account(std::int32_t id) : EGameObject(id, "Account") {
  MyEnvironment& env = MyEnvironment::GetInstance();
  name = env.Name();
  flag = env.Flag();
  // The string is the name the handler is bound under and is independent of the C++ method, so its
  // spelling has to stay even if the method is renamed. The lambda's parameter list fixes the
  // argument types.
  defineMethod("onResouceChange", [this](std::int32_t cash, std::int32_t buck, const std::string& type) {
    onResouceChange(cash, buck, type);
  });
  defineMethod("onResouceRefresh", [this](std::int32_t c1, std::int32_t c2, std::int32_t energy) {
    onResouceRefresh(c1, c2, energy);
  });
  defineMethod("onRecharge", [this] { onRecharge(); });
  defineMethod("onLimitedOfferBuy", [this](std::int32_t diamond, std::int32_t time) { onLimitedOfferBuy(diamond, time); });
  defineMethod("onLevelComplete", [this](std::int32_t num) { onLevelComplete(num); });
  defineMethod("onGetDaily", [this] { onGetDaily(); });
  defineMethod("onDaily", [this](std::int32_t day) { onDaily(day); });
  defineMethod("OnVideoReward", [this](std::int32_t type) { OnVideoReward(type); });
  defineMethod("onBuySlot", [this](std::uint8_t retcode) { onBuySlot(retcode); });
  defineMethod("onRegister", [this] { onRegister(); });
  defineMethod("changeName", [this](const std::string& s) { changeName(s); });
  defineMethod("changeFlag", [this](std::int32_t s) { changeFlag(s); });
  defineMethod("onGetRank", [this](std::int32_t num) { onGetRank(num); });
  defineMethod("onGetRankBonus", [this](std::int32_t num, std::int32_t rank) { onGetRankBonus(num, rank); });
  defineMethod("onGetNextTime", [this](std::int32_t time) { onGetNextTime(time); });
  defineMethod("onReqRankList", [this](const engine::ValueMap& infos) { onReqRankList(infos); });
  defineMethod("OngetPlayerInfo", [this](const engine::ValueMap& infos) { OngetPlayerInfo(infos); });
  defineMethod("onReqAvatarList", [this](const engine::ValueMap& infos) { onReqAvatarList(infos); });
  defineMethod("onCreateAvatarResult",
               [this](std::uint8_t retcode, const engine::Value& info) { onCreateAvatarResult(retcode, info); });
  defineMethod("onUpdateShip", [this](const engine::ValueMap& info) { onUpdateShip(info); });
  defineMethod("onRemoveAvatar", [this](std::uint64_t dbid) { onRemoveAvatar(dbid); });
}

void Account::onInit() {
  net::Event::fireOut("onLoginSuccessfully", {engine::Value(net::App::playerUuid()), engine::Value(id()), self()});
  // A new account means the player is back in the lobby, whatever the steps below meet.
  struct InLobby {
    // Runs however onInit is left from here on, by its end or by an exception, so game is cleared
    // after the steps below.
    ~InLobby() {
      if (ClientApp::instance) ClientApp::instance->game = false;
    }
  } in_lobby;
  // onReqAvatarList ignores an unchanged reply only while this map has entries. Emptying it makes
  // the first reply after a login rebuild the table and fire its events, even if the ships are the
  // same as before.
  avatar_array.clear();
  // An unreadable flag must not stop the login: the exception is caught here so that the score and
  // the ship request still follow.
  try {
    changeFlag(intAsText("flag"));
  } catch (const net::PropertyError& e) {
    engine::Log::Error(kChannel, std::string("Account: ") + e.what() + "; the flag stays " + std::to_string(flag));
  }
  // The score is not kept in the account; it is compared with the environment's value and
  // announced only when it differs.
  if (std::optional<std::int32_t> score = intOf("pvp_score")) {
    if (*score != MyEnvironment::GetInstance().PvpScore()) net::Event::fireOut("PvpScore", {engine::Value(*score)});
  } else {
    engine::Log::Error(kChannel, "Account " + std::to_string(id()) + ": no integer \"pvp_score\"; the score stays");
  }
  // The answer comes back as a call of onReqAvatarList; until then avatar_array is empty and
  // selecting by ship number fails.
  baseCall("reqAvatarList");
}

// intAsText can throw net::PropertyError, as onInit expects, and these getters let it through to
// the caller. A value other than 1 reads as false.
bool Account::isRegister() const { return intAsText("register") == 1; }
bool Account::daily() const { return intAsText("daily") == 1; }
int Account::daily_day() const { return intAsText("daily_day"); }

// Ship numbers start at 1, so number 1 is keys[0]. The result tells whether a request was sent,
// not whether the server accepted it.
bool Account::selectAvatarGame(int num) {
  const auto& keys = lobby::ShipTable::ship_names;
  if (num < 1 || num > static_cast<int>(keys.size())) {
    engine::Log::Error(kChannel, "Account::selectAvatarGame: no ship number " + std::to_string(num));
    return false;
  }
  auto it = avatar_array.find(keys[static_cast<std::size_t>(num - 1)]);
  if (it == avatar_array.end()) {
    engine::Log::Error(kChannel, "Account::selectAvatarGame: ship " + keys[static_cast<std::size_t>(num - 1)] +
                                     " is not owned; nothing sent");
    return false;
  }
  baseCall("selectAvatarGame", {engine::Value(it->second)});
  return true;
}

// Sends the dbid without looking it up in the table. An int argument picks the overload by ship
// number, so a dbid has to be passed as std::uint64_t.
void Account::selectAvatarGame(std::uint64_t dbid) {
  Debug("Account::selectAvatarGame: dbid=" + std::to_string(dbid));
  baseCall("selectAvatarGame", {engine::Value(dbid)});
}

bool Account::updateShip(int num, int type) {
  const auto& keys = lobby::ShipTable::ship_names;
  // A number out of range gives end() just like a ship that is not owned, so one test below covers
  // both.
  auto it = num >= 1 && num <= static_cast<int>(keys.size()) ? avatar_array.find(keys[static_cast<std::size_t>(num - 1)])
                                                              : avatar_array.end();
  if (it == avatar_array.end() || type < 0 || type > 3) {
    engine::Log::Error(kChannel, "Account::updateShip: ship " + std::to_string(num) + " is not owned or system " +
                                     std::to_string(type) + " is unknown; nothing sent");
    return false;
  }
  // Systems count from 0 here but from 1 in the request: type 2 is sent as 3.
  baseCall("updateShip", {engine::Value(it->second), engine::Value(static_cast<std::int32_t>(type + 1))});
  Juhua(true);
  return true;
}

// The type goes out unchanged, without the shift by one that updateShip applies.
void Account::buyShip(const std::string& ship_type, int type) {
  Debug("Account::buyShip: ship_type=" + ship_type);
  Juhua(true);
  baseCall("buyShip", {engine::Value(ship_type), engine::Value(static_cast<std::int32_t>(type))});
}

void Account::reqCreateAvatar(std::int32_t ship_type) {
  Debug("Account::reqCreateAvatar: ship_type=" + std::to_string(ship_type));
  baseCall("reqCreateAvatar", {engine::Value(ship_type)});
}

void Account::reqRemoveAvatar(const std::string& avatar_name) {
  Debug("Account::reqRemoveAvatar: name=" + avatar_name);
  baseCall("reqRemoveAvatar", {engine::Value(avatar_name)});
}

// --- Server-called ---

void Account::onResouceChange(std::int32_t cash, std::int32_t buck, const std::string& type) {
  // This type is a marker, not a resource: it gets its own event and the two amounts are dropped.
  if (type == "_Ship") {
    net::Event::fireOut("getDailyBonus_Ship");
    return;
  }
  net::Event::fireOut("onResouceChange", {engine::Value(cash), engine::Value(buck), engine::Value(type)});
}

void Account::onResouceRefresh(std::int32_t cash_1, std::int32_t cash_2, std::int32_t energy) {
  net::Event::fireOut("refreshCash", {engine::Value(cash_1), engine::Value(cash_2), engine::Value(energy)});
  // The name is read again from the property at each refresh; changeName stays silent when it is
  // the same.
  changeName(textOf("name"));
}

void Account::onGetRankBonus(std::int32_t num, std::int32_t rank) {
  net::Event::fireOut("onGetRankBonus", {engine::Value(num), engine::Value(rank)});
}

void Account::onGetDaily() {
  net::Event::fireOut("onGetDaily");
  Juhua(false);
}

void Account::onDaily(std::int32_t day) { net::Event::fireOut("onDaily", {engine::Value(day)}); }

void Account::OngetPlayerInfo(const engine::ValueMap& infos) {
  net::Event::fireOut("OthersInfo", {engine::Value(infos)});
  Juhua(false);
}

void Account::onRegister() {
  net::Event::fireOut("onRegister");
  Juhua(false);
}

void Account::onGetRank(std::int32_t num) { net::Event::fireOut("MyRank", {engine::Value(num)}); }

void Account::changeName(const std::string& s) {
  // Repeated calls with the current name, as onResouceRefresh makes, end here without an event.
  // The new name is stored before the event, so listeners that read it back see the new value.
  if (s == name) return;
  name = s;
  net::Event::fireOut("ChangeName", {engine::Value(s)});
}

void Account::changeFlag(std::int32_t s) {
  if (s == flag) return;
  flag = s;
  net::Event::fireOut("ChangeFlag", {engine::Value(s)});
}

void Account::OnVideoReward(std::int32_t type) { net::Event::fireOut("OnVideoReward", {engine::Value(type)}); }

void Account::onReqRankList(const engine::ValueMap& infos) {
  // A reply without the list changes nothing on screen, unlike an empty list, which closes the
  // rows from 1 to kRankRows.
  const engine::Value* values = infos.Find("values");
  if (values == nullptr || !values->Is<engine::ValueList>()) {
    engine::Log::Error(kChannel, "Account::onReqRankList: the reply has no \"values\" list; the rank list stays");
    return;
  }
  const engine::ValueList& rows = values->List();
  // Checked whole before any row is shown, so the list never shows half of a bad reply.
  const std::size_t n = std::min(rows.size(), static_cast<std::size_t>(kRankRows));
  // Only the rows that will be shown are checked, and only for the presence of their four fields;
  // the types of the values are left to the listeners.
  for (std::size_t i = 0; i < n; ++i) {
    const engine::ValueMap* row = rows[i].Is<engine::ValueMap>() ? &rows[i].Map() : nullptr;
    if (row == nullptr || !row->Contains("id") || !row->Contains("name") || !row->Contains("pvp_score") ||
        !row->Contains("flag")) {
      engine::Log::Error(kChannel, "Account::onReqRankList: row " + std::to_string(i + 1) +
                                       " lacks id, name, pvp_score or flag; the rank list stays");
      return;
    }
  }
  if (rows.size() > n)
    engine::Log::Warning(kChannel, "Account::onReqRankList: " + std::to_string(rows.size()) + " rows; the first " +
                                       std::to_string(kRankRows) + " are shown");
  // The event name carries the row number from 1, so rows[0] goes out as rankRefresh1. The fields
  // read with At were found present in the pass above.
  for (std::size_t i = 0; i < n; ++i) {
    const engine::ValueMap& row = rows[i].Map();
    net::Event::fireOut("rankRefresh" + std::to_string(i + 1),
                        {row.At("id"), row.At("name"), row.At("pvp_score"), row.At("flag")});
  }
  // Closes the rows the reply did not fill: with three rows received, rankRefresh1 to rankRefresh3
  // are followed by rankClose4 and so on up to kRankRows. A full list closes none.
  for (std::size_t i = n + 1; i <= static_cast<std::size_t>(kRankRows); ++i)
    net::Event::fireOut("rankClose" + std::to_string(i));
}

void Account::onRecharge() { Juhua(false); }

void Account::onLimitedOfferBuy(std::int32_t diamond, std::int32_t time) {
  Juhua(false);
  net::Event::fireOut("onLimitedOfferBuy", {engine::Value(diamond), engine::Value(time)});
}

void Account::onLevelComplete(std::int32_t num) { net::Event::fireOut("onLevelComplete", {engine::Value(num)}); }

// Adds a ship to the three containers or leaves them all untouched and returns false. The caller's
// name serves only the log.
bool Account::AddShip(const engine::ValueMap& info, const char* caller) {
  const std::optional<std::uint64_t> dbid = DbidOf(info);
  const engine::Value* key = info.Find("ship_type");
  if (!dbid || key == nullptr || !key->Is<std::string>() || key->AsString().empty()) {
    engine::Log::Error(kChannel, std::string("Account::") + caller +
                                     ": a ship record without an unsigned \"dbid\" or a \"ship_type\" text; skipped");
    return false;
  }
  const std::string& ship_type = key->AsString();
  // Both keys are tested before the first insertion. With one of them already taken, emplace would
  // keep the old entry in one map while the other container grew, and they would no longer match.
  if (avatars.count(*dbid) || avatar_array.count(ship_type)) {
    engine::Log::Error(kChannel, std::string("Account::") + caller + ": ship " + ship_type + " (dbid " +
                                     std::to_string(*dbid) + ") is already in the table; skipped");
    return false;
  }
  avatars.emplace(*dbid, info);
  avatar_array.emplace(ship_type, *dbid);
  // The order of appending is the order Records and listValue give back, which the comparison in
  // onReqAvatarList depends on.
  list_av.push_back(ship_type);
  return true;
}

void Account::onCreateAvatarResult(std::uint8_t retcode, const engine::Value& info) {
  if (retcode != 0) {
    engine::Log::Error(kChannel, "Account::onCreateAvatarResult: retcode=" + std::to_string(retcode));
  } else if (!info.Is<engine::ValueMap>()) {
    engine::Log::Error(kChannel, "Account::onCreateAvatarResult: the new ship is not a record; skipped");
  } else if (AddShip(info.Map(), "onCreateAvatarResult")) {
    // At finds the key because AddShip has just accepted the record. The ship is in the table
    // before the event, so listeners can already select it.
    net::Event::fireOut("add_ship", {info.Map().At("ship_type")});
    Juhua(false);
    net::Event::fireOut("refreshShipLevel", {info});
  }
  // Fired for failures too, so listeners have to look at retcode. The last argument is the ship
  // table after a possible addition.
  net::Event::fireOut("onCreateAvatarResult", {engine::Value(retcode), info, avatarsValue()});
}

void Account::onRemoveAvatar(std::uint64_t dbid) {
  Debug("Account::onRemoveAvatar: dbid=" + std::to_string(dbid));
  avatars.erase(dbid);
  // avatar_array is keyed by ship key, so finding a dbid takes a scan of the values.
  for (auto it = avatar_array.begin(); it != avatar_array.end();) {
    if (it->second == dbid) {
      // Has to come before the erase below, because it->first belongs to the entry that is about
      // to go.
      std::erase(list_av, it->first);
      // erase returns the following entry, so the iterator is advanced only in the other branch.
      it = avatar_array.erase(it);
    } else {
      ++it;
    }
  }
  net::Event::fireOut("onRemoveAvatar", {engine::Value(dbid)});
}

void Account::onUpdateShip(const engine::ValueMap& info) {
  const std::optional<std::uint64_t> dbid = DbidOf(info);
  if (!dbid) {
    engine::Log::Error(kChannel, "Account::onUpdateShip: a ship record without an unsigned \"dbid\"; skipped");
    return;
  }
  // Only the record is replaced; the key in avatar_array and the place in list_av stay as they
  // are, so an upgrade does not reorder the list.
  avatars[*dbid] = info;
  net::Event::fireOut("refreshShipLevel", {engine::Value(info)});
  Juhua(false);
}

// Rebuilds the ship list in the order it arrived, in the same form as the server's reply, so that
// the two can be compared directly. A key without a dbid or a record is left out.
engine::ValueList Account::Records() const {
  engine::ValueList out;
  for (const std::string& key : list_av) {
    auto id = avatar_array.find(key);
    if (id == avatar_array.end()) continue;
    if (auto it = avatars.find(id->second); it != avatars.end()) out.emplace_back(it->second);
  }
  return out;
}

void Account::onReqAvatarList(const engine::ValueMap& infos) {
  const engine::Value* values = infos.Find("values");
  if (values == nullptr || !values->Is<engine::ValueList>()) {
    engine::Log::Error(kChannel, "Account::onReqAvatarList: the reply has no \"values\" list; the ship table stays");
    return;
  }
  // The comparison below covers whole records, so a changed grade or a different order counts as a
  // new list. A reply with an entry that AddShip refused is longer than Records() and is therefore
  // processed again each time.
  const engine::ValueList& list = values->List();
  // The same ships in the same order: nothing to tell anyone.
  if (!avatar_array.empty() && list == Records()) return;
  // The three are emptied together, since a leftover entry in either map would make AddShip refuse
  // the same ship as a duplicate.
  avatars.clear();
  avatar_array.clear();
  list_av.clear();
  Debug("Account::onReqAvatarList: avatarsize=" + std::to_string(list.size()));
  // Counts the entries of the reply, including any skipped below, so it can be larger than
  // list_av.
  array_length = static_cast<int>(list.size());
  for (const engine::Value& record : list) {
    if (!record.Is<engine::ValueMap>()) {
      engine::Log::Error(kChannel, "Account::onReqAvatarList: an entry that is not a ship record; skipped");
      continue;
    }
    if (AddShip(record.Map(), "onReqAvatarList")) net::Event::fireOut("refreshShipLevel", {record});
  }
  // The list events come after the loop, when the table is complete and the level of each accepted
  // ship has been announced.
  net::Event::fireOut("refreshShipList", {listValue()});
  net::Event::fireOut("onReqAvatarList", {avatarsValue()});
}

void Account::onBuySlot(std::uint8_t retcode) {
  if (retcode != 0) return;
  net::Event::fireOut("onBuySlot");
  Juhua(false);
}

void Account::onGetNextTime(std::int32_t time) { net::Event::fireOut("onGetNextTime", {engine::Value(time)}); }

// The map's keys are text, so dbid 42 becomes "42"; a listener has to convert it back to use it as
// a dbid.
engine::Value Account::avatarsValue() const {
  engine::ValueMap out;
  for (const auto& [dbid, record] : avatars) out.Set(std::to_string(dbid), engine::Value(record));
  return engine::Value(std::move(out));
}

// Carries only the ship keys, in list_av order; the records themselves go out through
// avatarsValue.
engine::Value Account::listValue() const {
  engine::ValueList out(list_av.begin(), list_av.end());
  return engine::Value(std::move(out));
}
