// The lobby account's base calls and timers. Each call checks its request first; a request that
// fails a check changes nothing. A change is stored in one transaction and confirmed only after
// it committed; a repeated report is confirmed again without a second effect.
#include <algorithm>
#include <cmath>

#include "content/my_util.h"
#include "engine/log.h"
#include "net/bind.h"
#include "server/server.h"

namespace server {
namespace msg = net::msg;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using Korvel::Constant::MyUtil;

namespace {

// How many rows reqRankList asks the store for; the caller's own place is looked up separately, so
// players below the table still learn theirs.
constexpr std::int32_t kRankRows = 50;
// The place sent to an unregistered account, and also the cap on everybody else's: a player ranked
// 12000 is shown 10000.
constexpr std::int32_t kNoRank = 10000;
// Flags run from 0 to 63; firstTimePvp refuses anything outside that range.
constexpr std::int32_t kFlags = 64;
constexpr double kOfferGrace = 3600.0;  // a purchase made just before the offer ran out still counts

// onCreateAvatarResult codes
constexpr std::uint8_t kBought = 0, kNoSuchShip = 1, kOwned = 2, kTooDear = 3, kNeedsShip = 4, kNotForSilver = 5,
                       kNotSold = 6, kBadCurrency = 7;

// The four grades go out in their array order, which is also the order of updateShip's parts: part
// 1 is grades[0], sent as attack_level, and part 4 is grades[3], sent as other_level.
Value ShipValue(const ShipRecord& s) {
  ValueMap m;
  m.Set("dbid", Value(s.dbid));
  m.Set("ship_type", Value(s.ship_type));
  m.Set("attack_level", Value(s.grades[0]));
  m.Set("defense_level", Value(s.grades[1]));
  m.Set("move_level", Value(s.grades[2]));
  m.Set("other_level", Value(s.grades[3]));
  return Value(std::move(m));
}

// The sum is made in 64 bits, so it cannot wrap before it is clamped: 999999900 plus 500 gives
// 999999999. Whatever goes over the cap is lost.
std::int32_t AddCapped(std::int32_t balance, std::int64_t amount) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{balance} + amount, -999999999, 999999999));
}

// Numbers the days from time zero: with 86400 seconds to a day, 172799 is day 1 and 172800 is day
// 2. The lower bound of one second keeps a zero setting from dividing by zero.
std::int64_t DayOf(double now, double day_seconds) {
  return static_cast<std::int64_t>(std::floor(now / std::max(day_seconds, 1.0)));
}

// Compares day numbers, not elapsed time: a claim late on day 19 is followed by a new one as soon
// as day 20 begins. The strict comparison also gives nothing if the clock steps back.
bool DailyDue(const AccountRow& r, double now, const Settings& s) { return DayOf(now, s.day_seconds) > r.daily_claim_day; }

// One point per interval up to the top; the clock restarts when the top is reached.
bool Regenerate(AccountRow& r, double now, const Settings& s) {
  // At or above the top the row stays untouched, energy_time included, so callers can take false
  // to mean there is nothing to save.
  if (r.energy >= s.max_energy) return false;
  // A zero or negative interval turns regeneration off and keeps the division below from failing.
  if (s.energy_interval <= 0) return false;
  // Counts whole intervals only: at 300 seconds each, 750 elapsed seconds give 2 points.
  const auto points = static_cast<std::int32_t>(std::floor((now - r.energy_time) / s.energy_interval));
  if (points <= 0) return false;
  r.energy = std::min(s.max_energy, r.energy + points);
  // Below the top the clock advances by the paid intervals only, so in the same example it moves
  // 600 seconds and the other 150 count toward the next point. Setting it to now each time would
  // lose them.
  r.energy_time = r.energy >= s.max_energy ? now : r.energy_time + points * s.energy_interval;
  return true;
}

// 2 to 10 letters, digits or spaces, not the placeholder.
bool ValidName(std::string_view name) {
  // The length is counted in bytes. A name that MyUtil::Name would alter is refused, not quietly
  // corrected.
  if (name.size() < 2 || name.size() > 10 || name == "PlayerName") return false;
  return MyUtil::Name(name) == name;
}

// Before its first battle an account shows the ship it started with, so that profiles always name
// a ship the menu knows.
std::string LastShip(const AccountRow& r) {
  // The test for no ships protects front() below; such an account gets its last_ship back as it
  // is, even if empty.
  if (!r.last_ship.empty() || r.ships.empty()) return r.last_ship;
  return r.ships.front().ship_type;
}

// Stats count only for the season they are tagged with. A row left over from an earlier season
// reads as zeros, so a season change need not rewrite the stats of every account.
SeasonStats ShownStats(const AccountRow& r, std::int64_t season) { return r.stats_season == season ? r.stats : SeasonStats{}; }

// The keys double as property names: seasonTimer sends each entry of this map as a property, so
// they must stay the same as those the account entity is created with.
void PutStats(ValueMap& m, const SeasonStats& t) {
  m.Set("season", Value(t.season));
  m.Set("win_season", Value(t.win_season));
  m.Set("death", Value(t.death));
  m.Set("max_damage", Value(t.max_damage));
  m.Set("mvp_time", Value(t.mvp_time));
  m.Set("kills", Value(t.kills));
  m.Set("hit_time", Value(t.hit_time));
  m.Set("shoot_time", Value(t.shoot_time));
  m.Set("damage", Value(t.damage));
}

}  // namespace

// Reads the row as it stands and does not regenerate energy; showAccount does that first. The
// daily flag is worked out from the clock here and is not a stored field.
ValueMap Server::accountProperties(const Account& a) const {
  const AccountRow& r = a.row;
  const double now = ctx_.now();
  ValueMap m;
  m.Set("register", Value(std::int32_t{r.registered}));
  m.Set("daily", Value(std::int32_t{DailyDue(r, now, settings_)}));
  m.Set("daily_day", Value(r.daily_day));
  m.Set("flag", Value(r.flag));
  m.Set("name", Value(r.name));
  m.Set("pvp_score", Value(r.pvp_score));
  m.Set("limited_offer_time", Value(r.limited_offer_time));
  m.Set("now_time", Value(now));
  m.Set("energy", Value(r.energy));
  m.Set("energy_time", Value(r.energy_time));
  m.Set("last_video_time", Value(static_cast<std::int32_t>(r.last_video_time)));
  PutStats(m, ShownStats(r, ctx_.season));
  m.Set("last_ship", Value(LastShip(r)));
  return m;
}

// The row in memory is replaced only after the commit, so it never runs ahead of the store; on
// false the caller must confirm nothing. It writes the account row alone: requests that also touch
// a ship, mission or credit run their own transaction.
bool Server::save(Account& a, const AccountRow& next) {
  if (!store_.atomically([&] { store_.saveAccount(next); })) return false;
  a.row = next;
  return true;
}

// Sends totals from a.row, so the row must be up to date before the call. In avatar mode it stays
// silent, because a.entity is then not the lobby account.
void Server::sendBalances(Account& a) {
  if (a.session && a.mode == Account::Mode::Lobby)
    a.session->call(a.entity, "onResouceRefresh", {Value(a.row.cash_1), Value(a.row.cash_2), Value(a.row.energy)});
}

// Opens the lobby under a fresh entity id. It does not destroy the entity shown before;
// backToLobby sees to that. Create has to go first, since all later calls and properties address
// the new id.
void Server::showAccount(Account& a) {
  if (!a.session) return;
  Session& s = *a.session;
  const double now = ctx_.now();
  AccountRow next = a.row;
  // The result can be ignored: if the save fails, a.row keeps its old energy and energy_time, and
  // the same points are worked out again next time.
  if (Regenerate(next, now, settings_)) save(a, next);
  a.mode = Account::Mode::Lobby;
  a.entity = ctx_.newEntityId();
  s.send(msg::Create{a.entity, "Account", true, accountProperties(a)});
  sendBalances(a);
  try {
    // The money was already added when the season ended, so this is only the notice. It is marked
    // delivered after sending; if the marking fails, the notice stays pending and no balance
    // changes twice.
    for (const RankBonus& b : store_.pendingRankBonus(a.row.id)) {
      s.call(a.entity, "onGetRankBonus", {Value(b.num), Value(b.rank)});
      store_.atomically([&] { store_.deliverRankBonus(b.id); });
    }
  } catch (const sql::Error& e) {
    // A failed lookup is logged and the lobby still opens; the bonuses remain pending.
    engine::Log::Error("server", std::string("rank bonus lookup failed: ") + e.what());
  }
  // No real day has this number, so lobbyTimers announces a due daily bonus again for the new
  // entity, even if it did so earlier today.
  a.announced_day = std::numeric_limits<std::int64_t>::min();
  lobbyTimers(a);
}

// Works on a copy and sends changes only once they are saved. It checks for a session but not for
// the mode, so the caller must make sure that a.entity is the lobby account.
void Server::lobbyTimers(Account& a) {
  if (!a.session) return;
  Session& s = *a.session;
  const double now = ctx_.now();
  AccountRow next = a.row;
  bool changed = false;
  if (Regenerate(next, now, settings_)) changed = true;
  // Zero means the next video pays gold. videoBonus stores the time of the gold payment, and once
  // the interval has passed this sets it back to zero.
  if (next.last_video_time != 0 && now >= next.last_video_time + settings_.video_gold_interval) {
    next.last_video_time = 0;
    changed = true;
  }
  // One save covers both changes. If it fails nothing is sent, and the next run finds the same
  // changes due.
  if (changed && save(a, next)) {
    s.property(a.entity, "energy", Value(a.row.energy));
    s.property(a.entity, "energy_time", Value(a.row.energy_time));
    s.property(a.entity, "last_video_time", Value(static_cast<std::int32_t>(a.row.last_video_time)));
    sendBalances(a);
  }
  const std::int64_t today = DayOf(now, settings_.day_seconds);
  // announced_day limits the announcement to one per day number; without it every run would repeat
  // onDaily until the bonus is claimed.
  if (DailyDue(a.row, now, settings_) && a.announced_day != today) {
    a.announced_day = today;
    s.property(a.entity, "daily", Value(1));
    s.property(a.entity, "daily_day", Value(a.row.daily_day));
    s.call(a.entity, "onDaily", {Value(a.row.daily_day)});
  }
  s.property(a.entity, "now_time", Value(now));
}

// Pays the ended season and moves to the next in a single transaction, then updates memory, then
// tells the players in the lobby. That order keeps an unstored payout from being shown.
void Server::seasonTimer() {
  const double now = ctx_.now();
  if (now < ctx_.season_end) return;
  const std::int64_t ended = ctx_.season;
  // Steps over ends that have already passed: with an end of 1000, seasons of 100 and a clock at
  // 1250, the new end is 1300. The season number still rises by one only. The minimum step of one
  // second lets the loop finish.
  double end = ctx_.season_end;
  while (end <= now) end += std::max(settings_.season_seconds, 1.0);
  // New rows of loaded accounts wait here until the commit, so a rollback leaves the accounts in
  // memory unchanged.
  std::vector<std::pair<Account*, AccountRow>> live;
  const bool ok = store_.atomically([&] {
    const auto ranking = store_.seasonRanking(ended);
    for (std::size_t place = 0; place < ranking.size(); ++place) {
      const auto [id, score] = ranking[place];
      auto it = accounts_.find(id);
      // A loaded account is paid on its row in memory, because its next save writes that row and
      // would undo a payment made only in the store. Others are read from the store.
      std::optional<AccountRow> row = it != accounts_.end() ? std::optional<AccountRow>(it->second->row) : store_.findById(id);
      if (!row) continue;
      const auto* reward = catalog::RankReward(MyUtil::fenji(score));
      if (!reward) continue;
      // One signed number carries amount and currency: above zero is silver, below is gold. With
      // no coin reward and 30 gold, num is -30 and the branch below adds 30 to cash_2.
      const std::int32_t num = reward->rank_coin_rewards > 0 ? reward->rank_coin_rewards : -reward->rank_gold_rewards;
      if (num > 0)
        row->cash_1 = AddCapped(row->cash_1, num);
      else
        row->cash_2 = AddCapped(row->cash_2, -std::int64_t{num});
      store_.saveAccount(*row);
      // Places count from 0 here, so the first in the ranking is stored as 0.
      store_.insertRankBonus(id, ended, num, static_cast<std::int32_t>(place));
      // The row is moved away only now, after saveAccount has used it.
      if (it != accounts_.end()) live.emplace_back(it->second.get(), std::move(*row));
    }
    // Fixed notation with three decimals keeps a large time exact to the millisecond, where an
    // exponent form could drop digits.
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", end);
    store_.setMeta("season", std::to_string(ended + 1));
    store_.setMeta("season_end", text);
  });
  // On failure season and season_end stay as they were, so the next call attempts the whole payout
  // again.
  if (!ok) return;
  // The season must advance before the loop below, since ShownStats compares against it; that is
  // what turns last season's stats into zeros on the clients.
  ctx_.season = ended + 1;
  ctx_.season_end = end;
  for (auto& [a, row] : live) a->row = std::move(row);
  for (auto& [id, a] : accounts_) {
    // Accounts without a session or in avatar mode are passed over. Their bonus stays pending, and
    // showAccount delivers it when they reach the lobby.
    if (!a->session || a->mode != Account::Mode::Lobby) continue;
    try {
      for (const RankBonus& b : store_.pendingRankBonus(a->row.id)) {
        a->session->call(a->entity, "onGetRankBonus", {Value(b.num), Value(b.rank)});
        store_.atomically([&] { store_.deliverRankBonus(b.id); });
      }
    } catch (const sql::Error& e) {
      engine::Log::Error("server", std::string("rank bonus lookup failed: ") + e.what());
    }
    ValueMap shown;
    PutStats(shown, ShownStats(a->row, ctx_.season));
    for (const auto& [name, value] : shown) a->session->property(a->entity, name, value);
    sendBalances(*a);
  }
}

// Ends a battle or a waiting avatar and shows the lobby again. With tell set, a client in battle
// is first notified; a request by the client itself passes false.
void Server::backToLobby(Account& a, bool tell) {
  if (a.battle) {
    if (tell && a.session) a.session->call(a.entity, "onBackToAccount", {});
    if (!a.battle->leave(a)) return;  // the loss was not stored: the client asks again
  } else if (a.mode == Account::Mode::Avatar && a.session) {
    // An avatar outside a battle has to be destroyed here, because showAccount only creates the
    // new entity.
    a.session->send(msg::Destroy{a.entity});
  }
  // The state is reset even without a session, so an account whose client is gone does not stay
  // queued or tied to a battle.
  a.mode = Account::Mode::Lobby;
  a.queued = false;
  a.battle = nullptr;
  if (a.session) showAccount(a);
}

// --- Base calls of the battle avatar ---

void Server::avatarCall(Session& s, Account& a, const net::RemoteCall& call) {
  const std::string& m = call.method;
  try {
    if (m == "QuitShip") {
      net::Bind([&] { backToLobby(a, false); }).fn(call.args);
    } else if (m == "paidui") {
      net::Bind([&] {
        // Asking again while queued or in battle keeps the original queued_at, so the wait is not
        // restarted, but it is still confirmed.
        if (!a.battle && !a.queued) {
          a.queued = true;
          a.queued_at = ctx_.now();
          s.property(a.entity, "time", Value(static_cast<float>(-10)));
        }
        s.call(a.entity, "onPaidui", {});
      }).fn(call.args);
    } else if (m == "VideoBonus") {
      // Shares the lobby's code: videoBonus stores the reward and, seeing avatar mode, returns
      // before sending any lobby message.
      accountCall(s, a, call);
    } else {
      ctx_.refuse(s, m, "no such avatar method");
    }
  } catch (const net::ArgumentError& e) {
    ctx_.refuse(s, m, e.what());
  }
}

// --- Base calls of the lobby account ---

void Server::accountCall(Session& s, Account& a, const net::RemoteCall& call) {
  const std::string& m = call.method;
  const double now = ctx_.now();
  // Taken once for all replies. selectAvatarGame is the one request that replaces the entity, so
  // it uses a.entity instead.
  const std::int32_t id = a.entity;
  auto refuse = [&](std::string_view why) { ctx_.refuse(s, m, why); };
  // Sends the signed change first and then the new totals, so a.row must already hold the result
  // when this is called.
  auto changeBalances = [&](std::int32_t silver, std::int32_t gold, const std::string& reason) {
    s.call(id, "onResouceChange", {Value(silver), Value(gold), Value(reason)});
    sendBalances(a);
  };

  auto reqAvatarList = [&] {
    ValueList list;
    for (const ShipRecord& ship : a.row.ships) list.push_back(ShipValue(ship));
    ValueMap reply;
    reply.Set("values", Value(std::move(list)));
    s.call(id, "onReqAvatarList", {Value(std::move(reply))});
  };

  // Swaps the lobby account for an avatar of the chosen ship. The energy is only checked here, not
  // deducted.
  auto selectAvatarGame = [&](std::uint64_t dbid) {
    const ShipRecord* ship = a.row.ship(dbid);
    if (!ship) return refuse("a ship this account does not own");
    if (!a.row.registered) return refuse("not registered for online play");
    AccountRow next = a.row;
    // Counts points earned since the last timer run, so nobody is refused over energy already due.
    // On refusal they are dropped with the copy and worked out again later.
    Regenerate(next, now, settings_);
    if (next.energy < settings_.battle_energy) return refuse("not enough energy");
    if (next.energy != a.row.energy && !save(a, next)) return;
    s.send(msg::Destroy{a.entity});
    a.mode = Account::Mode::Avatar;
    a.avatar_ship = dbid;
    a.entity = ctx_.newEntityId();
    Entrant e;
    e.account = &a;
    e.id = a.entity;
    e.ship_type = ship->ship_type;
    e.grades = ship->grades;
    e.name = a.row.name;
    e.flag = a.row.flag;
    const std::int32_t scores[2] = {0, 0};
    s.send(msg::Create{a.entity, "Avatar", true, AvatarProperties(MakeShip(e), scores, -10.f)});
  };

  // Raises one grade by one step. The part is checked before it is used as an index, which keeps
  // part - 1 within 0 to 3.
  auto updateShip = [&](std::uint64_t dbid, std::int32_t part) {
    const ShipRecord* ship = a.row.ship(dbid);
    if (!ship) return refuse("a ship this account does not own");
    if (part < 1 || part > 4) return refuse("no such upgrade system");
    const auto* row = catalog::Ship(ship->ship_type);
    const std::int32_t grade = ship->grades[static_cast<std::size_t>(part - 1)];
    // A ship without a catalog row, at the general maximum or past the end of its price list
    // cannot go higher. The last test also keeps the price lookup below in range.
    if (!row || grade >= kMaxGrade || grade >= static_cast<std::int32_t>(row->up_price_list.size()))
      return refuse("already at the top grade");
    // The current grade picks the price: going from grade 2 to 3 costs the third entry.
    const std::int32_t price = *(row->up_price_list.begin() + grade);
    if (a.row.cash_1 < price) return refuse("not enough silver");
    AccountRow next = a.row;
    next.cash_1 -= price;
    ShipRecord* upgraded = next.ship(dbid);
    ++upgraded->grades[static_cast<std::size_t>(part - 1)];
    // Silver and grade are stored together, so a failure can neither take the price without the
    // upgrade nor give it for free.
    if (!store_.atomically([&] {
          store_.saveAccount(next);
          store_.saveShip(*upgraded);
        }))
      return;
    a.row = next;
    changeBalances(-price, 0, "updateShip");
    s.call(id, "onUpdateShip", {ShipValue(*a.row.ship(dbid))});
  };

  auto buyShip = [&](const std::string& key, std::int32_t currency) {
    auto result = [&](std::uint8_t code, Value info) { s.call(id, "onCreateAvatarResult", {Value(code), std::move(info)}); };
    // Every refused purchase is also answered with its code and an empty ship, so the client is
    // not left waiting.
    auto fail = [&](std::uint8_t code, std::string_view why) {
      refuse(why);
      result(code, Value(ValueMap{}));
    };
    if (currency != 0 && currency != 1) return fail(kBadCurrency, "no such currency");
    const auto* row = catalog::Ship(key);
    if (!row) return fail(kNoSuchShip, "no such ship");
    if (a.row.shipOfType(key)) return fail(kOwned, "already owned");
    std::int32_t silver = 0, gold = 0;
    if (currency == 0) {
      // A silver price of 999999 or more marks a ship as not for sale in silver, whatever the
      // balance.
      if (row->cost_cash >= 999999) return fail(kNotForSilver, "sold for gold only");
      // A depend_on shorter than six characters counts as no requirement. Only the silver branch
      // tests this, so gold buys a ship without the one before it.
      if (row->depend_on.size() >= 6 && !a.row.shipOfType(row->depend_on))
        return fail(kNeedsShip, "needs the ship before it");
      if (a.row.cash_1 < row->cost_cash) return fail(kTooDear, "not enough silver");
      silver = row->cost_cash;
    } else {
      if (a.row.cash_2 < row->cost_diamond) return fail(kTooDear, "not enough gold");
      gold = row->cost_diamond;
    }
    AccountRow next = a.row;
    next.cash_1 -= silver;
    next.cash_2 -= gold;
    ShipRecord ship{0, std::string(key), {}};
    if (!store_.atomically([&] {
          store_.saveAccount(next);
          store_.insertShip(next.id, ship);
        }))
      return;
    next.ships.push_back(ship);
    a.row = std::move(next);
    result(kBought, ShipValue(ship));
    changeBalances(-silver, -gold, "buyShip");
  };

  auto reqCreateAvatar = [&](std::int32_t) {
    refuse("ships are bought, not created");
    s.call(id, "onCreateAvatarResult", {Value(kNotSold), Value(ValueMap{})});
  };

  auto reqRemoveAvatar = [&](const std::string& key) {
    const ShipRecord* ship = a.row.shipOfType(key);
    if (!ship) return refuse("a ship this account does not own");
    // Keeps the ship list from becoming empty, which LastShip and the choice of a ship for battle
    // rely on.
    if (a.row.ships.size() < 2) return refuse("the last ship stays");
    // Copied out because ship points into the vector that erase_if rearranges below.
    const std::uint64_t dbid = ship->dbid;
    if (!store_.atomically([&] { store_.removeShip(dbid); })) return;
    std::erase_if(a.row.ships, [&](const ShipRecord& r) { return r.dbid == dbid; });
    s.call(id, "onRemoveAvatar", {Value(dbid)});
  };

  auto recharge = [&](const std::string& pack) {
    catalog::Pack p;
    if (!catalog::FindPack(pack, p)) return refuse("no such pack");
    const std::string reason = "Recharge" + pack;
    std::optional<std::int64_t> resend;
    try {
      // Looks for an earlier credit of the same pack that this request merely repeats, given the
      // session, the time and the resend window. On a failed lookup nothing is credited, since a
      // repeat could not be told from a new purchase.
      resend = store_.creditToAbsorb(a.row.id, pack, s.id, now, settings_.recharge_resend_window);
    } catch (const sql::Error& e) {
      engine::Log::Error("server", std::string("credit lookup failed: ") + e.what());
      return;
    }
    if (resend) {
      // The confirmation of that credit went down with an earlier connection.
      if (!store_.atomically([&] { store_.absorbCredit(*resend); })) return;
      // The change is zero because the earlier credit already raised the balance.
      s.call(id, "onResouceChange", {Value(0), Value(0), Value(reason)});
      s.call(id, "onRecharge", {});
      return;
    }
    AccountRow next = a.row;
    next.cash_1 = AddCapped(next.cash_1, p.silver);
    next.cash_2 = AddCapped(next.cash_2, p.gold);
    if (!store_.atomically([&] {
          store_.saveAccount(next);
          store_.insertCredit(next.id, pack, now, s.id);
        }))
      return;
    a.row = std::move(next);
    s.credited = true;
    // Reports the pack's full amounts even where the cap cut the sum; the totals sent right after
    // show the real balance.
    changeBalances(p.silver, p.gold, reason);
    s.call(id, "onRecharge", {});
  };

  auto limitedOfferBuy = [&] {
    if (a.row.limited_bought) {
      s.call(id, "onResouceChange", {Value(0), Value(0), Value("LimitedOfferBuy")});
      return;
    }
    if (a.row.limited_offer_time <= 0) return refuse("the offer has not started");
    // With a start at 1000 and a length of 7200, purchases count up to 11800: the offer ends at
    // 8200 and the grace adds 3600.
    if (now > a.row.limited_offer_time + settings_.limited_offer_seconds + kOfferGrace) return refuse("the offer is over");
    AccountRow next = a.row;
    next.limited_bought = true;
    next.cash_2 = AddCapped(next.cash_2, settings_.limited_offer_gold);
    std::optional<ShipRecord> ship;
    // The gold is paid in any case; the ship comes along only if the catalog has it and the
    // account does not.
    if (catalog::Ship(settings_.limited_offer_ship) && !next.shipOfType(settings_.limited_offer_ship))
      ship = ShipRecord{0, settings_.limited_offer_ship, {}};
    if (!store_.atomically([&] {
          store_.saveAccount(next);
          if (ship) store_.insertShip(next.id, *ship);
        }))
      return;
    if (ship) next.ships.push_back(*ship);
    a.row = std::move(next);
    if (ship) s.call(id, "onCreateAvatarResult", {Value(kBought), ShipValue(*ship)});
    changeBalances(0, settings_.limited_offer_gold, "LimitedOfferBuy");
    // Within the grace period the difference is negative, so it is sent as 0.
    const auto left = static_cast<std::int32_t>(
        std::max(0.0, a.row.limited_offer_time + settings_.limited_offer_seconds - now));
    s.call(id, "onLimitedOfferBuy", {Value(settings_.limited_offer_gold), Value(left)});
  };

  auto levelComplete = [&](std::int32_t mission) {
    const auto* row = catalog::Mission(mission);
    if (!row) return refuse("no such mission");
    // A mission pays once. A repeated report gets the same confirmation but no silver.
    if (a.row.missions.contains(mission)) {
      s.call(id, "onLevelComplete", {Value(mission)});
      return;
    }
    AccountRow next = a.row;
    next.missions.insert(mission);
    next.cash_1 = AddCapped(next.cash_1, row->cash);
    if (!store_.atomically([&] {
          store_.saveAccount(next);
          store_.insertMission(next.id, mission);
        }))
      return;
    a.row = std::move(next);
    changeBalances(row->cash, 0, "LevelComplete");
    s.call(id, "onLevelComplete", {Value(mission)});
  };

  auto limitedOfferOn = [&] {
    if (a.row.limited_offer_time > 0) return;  // already running: the client stops asking once it sees it
    if (!a.row.missions.contains(settings_.limited_offer_mission)) return refuse("the offer's mission is not complete");
    AccountRow next = a.row;
    next.limited_offer_time = now;
    if (!save(a, next)) return;
    s.property(id, "now_time", Value(now));
    s.property(id, "limited_offer_time", Value(now));
  };

  auto getDailyBonus = [&] {
    if (!DailyDue(a.row, now, settings_)) return refuse("no daily bonus due");
    // Forces the stored day into the seven-day cycle, so a value such as 0 is treated as day 1.
    const std::int32_t day = std::clamp(a.row.daily_day, 1, 7);
    const auto* reward = catalog::DailyReward(day);
    AccountRow next = a.row;
    next.daily_claim_day = DayOf(now, settings_.day_seconds);
    // Day 1 leads to 2, 6 to 7 and 7 back to 1. The step depends on claims alone, so a missed day
    // does not restart the cycle.
    next.daily_day = day % 7 + 1;
    std::optional<ShipRecord> ship;
    std::int32_t silver = reward ? reward->cash : 0, gold = reward ? reward->buck : 0;
    // On day 7 the ship replaces the money; an account that already owns it gets the catalog's
    // reward instead.
    if (day == 7 && !next.shipOfType("ship_dd_01")) {
      ship = ShipRecord{0, "ship_dd_01", {}};
      silver = gold = 0;
    }
    next.cash_1 = AddCapped(next.cash_1, silver);
    next.cash_2 = AddCapped(next.cash_2, gold);
    if (!store_.atomically([&] {
          store_.saveAccount(next);
          if (ship) store_.insertShip(next.id, *ship);
        }))
      return;
    if (ship) next.ships.push_back(*ship);
    a.row = std::move(next);
    s.property(id, "daily", Value(0));
    s.property(id, "daily_day", Value(a.row.daily_day));
    if (ship) {
      s.call(id, "onCreateAvatarResult", {Value(kBought), ShipValue(*ship)});
      changeBalances(0, 0, "_Ship");
    } else {
      changeBalances(silver, gold, "getDailyBonus");
    }
    s.call(id, "onGetDaily", {});
  };

  auto buyEnergy = [&] {
    AccountRow next = a.row;
    // Points already earned are added first, so the player does not pay for them.
    Regenerate(next, now, settings_);
    // One gold for each missing point: with a maximum of 20 and 13 left, filling up costs 7.
    const std::int32_t price = settings_.max_energy - next.energy;
    if (price <= 0) {
      refuse("energy already full");
      s.call(id, "onBuySlot", {Value(std::uint8_t{1})});
      return;
    }
    if (next.cash_2 < price) {
      refuse("not enough gold");
      s.call(id, "onBuySlot", {Value(std::uint8_t{2})});
      return;
    }
    next.cash_2 -= price;
    next.energy = settings_.max_energy;
    next.energy_time = now;
    if (!save(a, next)) return;
    s.property(id, "energy", Value(a.row.energy));
    s.property(id, "energy_time", Value(a.row.energy_time));
    changeBalances(0, -price, "buyEnergy");
    s.call(id, "onBuySlot", {Value(std::uint8_t{0})});
  };

  auto videoBonus = [&](std::int32_t type) {
    if (type != 0 && type != 1) return refuse("no such video type");
    // Measured from a time kept on the account in memory and set only after a successful save, so
    // a failed one does not use up the cooldown.
    if (now - a.last_video_request < settings_.video_cooldown) return refuse("videos too close together");
    AccountRow next = a.row;
    std::int32_t silver = 0, gold = 0, reward = 0;
    // Type 1 gives one energy point, up to the maximum. Type 0 gives gold if last_video_time is
    // zero and silver otherwise. The client is told which by reward: 2 for energy, 1 for gold, 0
    // for silver.
    if (type == 1) {
      next.energy = std::min(settings_.max_energy, next.energy + 1);
      reward = 2;
    } else if (next.last_video_time == 0) {
      gold = settings_.video_gold;
      next.last_video_time = now;
      reward = 1;
    } else {
      silver = settings_.video_silver;
    }
    next.cash_1 = AddCapped(next.cash_1, silver);
    next.cash_2 = AddCapped(next.cash_2, gold);
    next.last_video_any = now;
    if (!save(a, next)) return;
    a.last_video_request = now;
    if (a.mode != Account::Mode::Lobby) return;  // the balances reach the lobby when it comes back
    s.property(id, "last_video_time", Value(static_cast<std::int32_t>(a.row.last_video_time)));
    s.property(id, "energy", Value(a.row.energy));
    changeBalances(silver, gold, "VideoBonus");
    s.call(id, "OnVideoReward", {Value(reward)});
  };

  auto firstTimePvp = [&](const std::string& name, std::int32_t flag) {
    if (!ValidName(name)) return refuse("not a valid name");
    if (flag < 0 || flag >= kFlags) return refuse("no such flag");
    if (a.row.registered) {
      // Repeating the same name and flag is confirmed again, which covers a lost reply; a
      // different name or flag is refused, so registration cannot be used to rename.
      if (a.row.name == name && a.row.flag == flag) s.call(id, "onRegister", {});
      else refuse("already registered");
      return;
    }
    bool taken = true;
    try {
      taken = store_.nameTaken(name, a.row.id);
    } catch (const sql::Error& e) {
      engine::Log::Error("server", std::string("name lookup failed: ") + e.what());
      return;
    }
    if (taken) return refuse("name taken");
    AccountRow next = a.row;
    next.registered = true;
    next.name = name;
    next.flag = flag;
    if (!save(a, next)) return;
    s.property(id, "register", Value(1));
    s.property(id, "name", Value(name));
    s.property(id, "flag", Value(flag));
    s.call(id, "changeName", {Value(name)});
    s.call(id, "changeFlag", {Value(flag)});
    s.call(id, "onRegister", {});
  };

  auto getPlayerInfo = [&](std::int32_t player) {
    std::optional<AccountRow> row;
    // A loaded account is answered from memory, the others from the store.
    if (auto it = accounts_.find(player); it != accounts_.end()) {
      row = it->second->row;
    } else {
      try {
        row = store_.findById(player);
      } catch (const sql::Error& e) {
        engine::Log::Error("server", std::string("player lookup failed: ") + e.what());
        return;
      }
    }
    // An unregistered account gets the same refusal as an unknown id.
    if (!row || !row->registered) return refuse("no such player");
    ValueMap m;
    PutStats(m, ShownStats(*row, ctx_.season));
    m.Set("pvp_score", Value(row->pvp_score));
    m.Set("flag", Value(row->flag));
    m.Set("name", Value(row->name));
    m.Set("last_ship", Value(LastShip(*row)));
    s.call(id, "OngetPlayerInfo", {Value(std::move(m))});
  };

  auto reqRankList = [&] {
    std::vector<RankEntry> top;
    std::int32_t place = kNoRank;
    try {
      top = store_.rankTop(kRankRows);
      // Both lookups finish before anything is sent, so a store error gives no reply instead of
      // half of one.
      if (a.row.registered) place = std::min(kNoRank, store_.rankOf(a.row.id, a.row.pvp_score));
    } catch (const sql::Error& e) {
      engine::Log::Error("server", std::string("rank lookup failed: ") + e.what());
      return;
    }
    ValueList rows;
    for (const RankEntry& e : top) {
      ValueMap r;
      r.Set("id", Value(static_cast<std::int32_t>(e.id)));
      r.Set("name", Value(e.name));
      r.Set("pvp_score", Value(e.pvp_score));
      r.Set("flag", Value(e.flag));
      rows.push_back(Value(std::move(r)));
    }
    ValueMap reply;
    reply.Set("values", Value(std::move(rows)));
    s.call(id, "onReqRankList", {Value(std::move(reply))});
    s.call(id, "onGetRank", {Value(place)});
    // Whole seconds, rounded down; the lower bound covers the moment when the season's end has
    // passed but seasonTimer has not yet run.
    s.call(id, "onGetNextTime", {Value(static_cast<std::int32_t>(std::max(0.0, ctx_.season_end - now)))});
  };

  // Names are matched exactly, including case. Bind fits the arguments to the chosen lambda's
  // parameters, and an ArgumentError ends as an ordinary refusal below.
  try {
    if (m == "reqAvatarList") net::Bind(reqAvatarList).fn(call.args);
    else if (m == "selectAvatarGame") net::Bind(selectAvatarGame).fn(call.args);
    else if (m == "updateShip") net::Bind(updateShip).fn(call.args);
    else if (m == "buyShip") net::Bind(buyShip).fn(call.args);
    else if (m == "reqCreateAvatar") net::Bind(reqCreateAvatar).fn(call.args);
    else if (m == "reqRemoveAvatar") net::Bind(reqRemoveAvatar).fn(call.args);
    else if (m == "Recharge") net::Bind(recharge).fn(call.args);
    else if (m == "LimitedOfferBuy") net::Bind(limitedOfferBuy).fn(call.args);
    else if (m == "LevelComplete") net::Bind(levelComplete).fn(call.args);
    else if (m == "LimitedOfferOn") net::Bind(limitedOfferOn).fn(call.args);
    else if (m == "getDailyBonus") net::Bind(getDailyBonus).fn(call.args);
    else if (m == "buyEnergy") net::Bind(buyEnergy).fn(call.args);
    else if (m == "VideoBonus") net::Bind(videoBonus).fn(call.args);
    else if (m == "firstTimePvp") net::Bind(firstTimePvp).fn(call.args);
    else if (m == "getPlayerInfo") net::Bind(getPlayerInfo).fn(call.args);
    else if (m == "reqRankList") net::Bind(reqRankList).fn(call.args);
    else refuse("no such account method");
  } catch (const net::ArgumentError& e) {
    refuse(e.what());
  }
}

}  // namespace server
