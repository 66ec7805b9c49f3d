/*
 * Maps accounts and their ships, missions, pack credits, season bonuses and a small key/value
 * table onto SQLite. The query methods prepare a statement on the shared connection, bind it, run
 * it and drop it. Account lookups build a whole AccountRow through readAccount and loadChildren.
 * Writes report failure by throwing sql::Error, which atomically() turns into a rollback and a
 * false result. That rollback does not restore values in memory, so ids filled in during failed
 * work must not be used.
 */
#include "server/store.h"

#include <cctype>

#include "engine/log.h"

namespace server {
namespace {

// Runs at each start, so every statement must tolerate objects that already exist. A column added
// to a CREATE here does not reach an existing table and needs its own ALTER, as `ended` has.
// name_key is nullable: UNIQUE lets many NULLs coexist, so unregistered accounts do not collide.
constexpr std::string_view kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY,
  login TEXT NOT NULL UNIQUE,
  salt BLOB NOT NULL, hash BLOB NOT NULL, scrypt_n INTEGER NOT NULL, scrypt_r INTEGER NOT NULL,
  scrypt_p INTEGER NOT NULL,
  uuid INTEGER NOT NULL UNIQUE,
  registered INTEGER NOT NULL, name TEXT NOT NULL, name_key TEXT UNIQUE, flag INTEGER NOT NULL,
  cash_1 INTEGER NOT NULL, cash_2 INTEGER NOT NULL, energy INTEGER NOT NULL, energy_time REAL NOT NULL,
  pvp_score INTEGER NOT NULL, daily_day INTEGER NOT NULL, daily_claim_day INTEGER NOT NULL,
  limited_offer_time REAL NOT NULL, limited_bought INTEGER NOT NULL,
  last_video_time REAL NOT NULL, last_video_any REAL NOT NULL,
  season INTEGER NOT NULL, win_season INTEGER NOT NULL, death INTEGER NOT NULL, max_damage INTEGER NOT NULL,
  mvp_time INTEGER NOT NULL, kills INTEGER NOT NULL, hit_time INTEGER NOT NULL, shoot_time INTEGER NOT NULL,
  damage INTEGER NOT NULL, stats_season INTEGER NOT NULL, last_ship TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS accounts_rank ON accounts(registered, pvp_score DESC, id);
CREATE TABLE IF NOT EXISTS ships (
  dbid INTEGER PRIMARY KEY,
  account INTEGER NOT NULL REFERENCES accounts(id),
  ship_type TEXT NOT NULL,
  g0 INTEGER NOT NULL, g1 INTEGER NOT NULL, g2 INTEGER NOT NULL, g3 INTEGER NOT NULL,
  UNIQUE(account, ship_type)
);
CREATE TABLE IF NOT EXISTS missions (
  account INTEGER NOT NULL REFERENCES accounts(id),
  mission INTEGER NOT NULL,
  PRIMARY KEY(account, mission)
);
CREATE TABLE IF NOT EXISTS credits (
  id INTEGER PRIMARY KEY,
  account INTEGER NOT NULL REFERENCES accounts(id),
  pack TEXT NOT NULL, at REAL NOT NULL, session INTEGER NOT NULL, absorbed INTEGER NOT NULL DEFAULT 0,
  ended REAL
);
CREATE INDEX IF NOT EXISTS credits_account ON credits(account, pack, at);
CREATE TABLE IF NOT EXISTS rank_bonus (
  id INTEGER PRIMARY KEY,
  account INTEGER NOT NULL REFERENCES accounts(id),
  season INTEGER NOT NULL, num INTEGER NOT NULL, rank INTEGER NOT NULL, delivered INTEGER NOT NULL DEFAULT 0,
  UNIQUE(account, season)
);
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)";

// readAccount takes these by position, so this order and the order of its reads must change
// together. name_key is absent because saveAccount derives it from the name.
constexpr std::string_view kAccountColumns =
    "id, login, salt, hash, scrypt_n, scrypt_r, scrypt_p, uuid, registered, name, flag, cash_1, cash_2, energy, "
    "energy_time, pvp_score, daily_day, daily_claim_day, limited_offer_time, limited_bought, last_video_time, "
    "last_video_any, season, win_season, death, max_damage, mvp_time, kills, hit_time, shoot_time, damage, "
    "stats_season, last_ship";

// Folds byte by byte; the cast matters because tolower is undefined for negative values other than
// EOF. Stored keys hold this result, so a different folding would stop old keys from matching.
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// The uuid is a 64-bit pattern kept in a signed column.
std::int64_t AsColumn(std::uint64_t v) { return static_cast<std::int64_t>(v); }
std::uint64_t FromColumn(std::int64_t v) { return static_cast<std::uint64_t>(v); }

}  // namespace

Store::Store(const std::string& path, bool durable) : db_(path) {
  db_.exec("PRAGMA journal_mode=WAL");
  db_.exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  db_.exec("PRAGMA foreign_keys=ON");
  db_.exec(kSchema);
  // Stores made before pack credits recorded the end of their connection.
  bool ended = false;
  // Column 1 of table_info is the column's name. The loop runs on after a match, so this query has
  // finished before the table is altered.
  sql::Statement columns = db_.prepare("PRAGMA table_info(credits)");
  while (columns.step()) ended = ended || columns.text(1) == "ended";
  if (!ended) db_.exec("ALTER TABLE credits ADD COLUMN ended REAL");
}

// An sql::Error from BEGIN, `work` or COMMIT ends here as false; other exceptions also roll back,
// through the Transaction's destructor, but pass on to the caller. Calls cannot be nested, since
// SQLite refuses a BEGIN inside a transaction.
bool Store::atomically(const std::function<void()>& work) {
  try {
    sql::Transaction tx(db_);
    work();
    tx.commit();
    return true;
  } catch (const sql::Error& e) {
    engine::Log::Error("server", std::string("store: transaction rolled back: ") + e.what());
    return false;
  }
}

AccountRow Store::readAccount(sql::Statement& s) {
  AccountRow r;
  int c = 0;
  r.id = s.integer(c++);
  r.login = s.text(c++);
  r.password.salt = s.blob(c++);
  r.password.hash = s.blob(c++);
  r.password.n = FromColumn(s.integer(c++));
  r.password.r = FromColumn(s.integer(c++));
  r.password.p = FromColumn(s.integer(c++));
  r.uuid = FromColumn(s.integer(c++));
  r.registered = s.integer(c++) != 0;
  r.name = s.text(c++);
  auto i32 = [&] { return static_cast<std::int32_t>(s.integer(c++)); };
  r.flag = i32();
  r.cash_1 = i32();
  r.cash_2 = i32();
  r.energy = i32();
  r.energy_time = s.real(c++);
  r.pvp_score = i32();
  r.daily_day = i32();
  r.daily_claim_day = s.integer(c++);
  r.limited_offer_time = s.real(c++);
  r.limited_bought = s.integer(c++) != 0;
  r.last_video_time = s.real(c++);
  r.last_video_any = s.real(c++);
  r.stats.season = i32();
  r.stats.win_season = i32();
  r.stats.death = i32();
  r.stats.max_damage = i32();
  r.stats.mvp_time = i32();
  r.stats.kills = i32();
  r.stats.hit_time = i32();
  r.stats.shoot_time = i32();
  r.stats.damage = i32();
  r.stats_season = s.integer(c++);
  r.last_ship = s.text(c++);
  return r;
}

// Appends to what the row already holds, so it expects the fresh row from readAccount. Ordering by
// dbid keeps the ships in the same order from one load to the next.
void Store::loadChildren(AccountRow& row) {
  sql::Statement ships = db_.prepare("SELECT dbid, ship_type, g0, g1, g2, g3 FROM ships WHERE account = ? ORDER BY dbid");
  ships.bind(1, row.id);
  while (ships.step()) {
    ShipRecord s;
    s.dbid = FromColumn(ships.integer(0));
    s.ship_type = ships.text(1);
    for (int g = 0; g < 4; ++g) s.grades[static_cast<std::size_t>(g)] = static_cast<std::int32_t>(ships.integer(2 + g));
    row.ships.push_back(std::move(s));
  }
  sql::Statement missions = db_.prepare("SELECT mission FROM missions WHERE account = ?");
  missions.bind(1, row.id);
  while (missions.step()) row.missions.insert(static_cast<std::int32_t>(missions.integer(0)));
}

std::optional<AccountRow> Store::findByLogin(std::string_view login) {
  sql::Statement s = db_.prepare("SELECT " + std::string(kAccountColumns) + " FROM accounts WHERE login = ?");
  s.bind(1, login);
  if (!s.step()) return std::nullopt;
  AccountRow row = readAccount(s);
  loadChildren(row);
  return row;
}

std::optional<AccountRow> Store::findById(std::int64_t id) {
  sql::Statement s = db_.prepare("SELECT " + std::string(kAccountColumns) + " FROM accounts WHERE id = ?");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  AccountRow row = readAccount(s);
  loadChildren(row);
  return row;
}

// Works in three stages: an INSERT with placeholder numbers that satisfy the NOT NULL columns, an
// UPDATE through saveAccount that replaces them with the row's values, then the ships. The id must
// be read before insertShip adds rows, as lastInsertId would then give a ship's. A login or uuid
// already in use breaks a UNIQUE rule and throws.
void Store::insertAccount(AccountRow& row) {
  sql::Statement s = db_.prepare(
      "INSERT INTO accounts (login, salt, hash, scrypt_n, scrypt_r, scrypt_p, uuid, registered, name, flag, cash_1, "
      "cash_2, energy, energy_time, pvp_score, daily_day, daily_claim_day, limited_offer_time, limited_bought, "
      "last_video_time, last_video_any, season, win_season, death, max_damage, mvp_time, kills, hit_time, "
      "shoot_time, damage, stats_season, last_ship) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0, 0, 0, 0, 0, 1, -1, 0, "
      "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '')");
  s.bind(1, row.login).bindBlob(2, row.password.salt).bindBlob(3, row.password.hash);
  s.bind(4, AsColumn(row.password.n)).bind(5, AsColumn(row.password.r)).bind(6, AsColumn(row.password.p));
  s.bind(7, AsColumn(row.uuid)).bind(8, row.name);
  s.run();
  row.id = db_.lastInsertId();
  saveAccount(row);
  for (ShipRecord& ship : row.ships) insertShip(row.id, ship);
}

void Store::saveAccount(const AccountRow& r) {
  sql::Statement s = db_.prepare(
      "UPDATE accounts SET registered = ?, name = ?, name_key = ?, flag = ?, cash_1 = ?, cash_2 = ?, energy = ?, "
      "energy_time = ?, pvp_score = ?, daily_day = ?, daily_claim_day = ?, limited_offer_time = ?, limited_bought = ?, "
      "last_video_time = ?, last_video_any = ?, season = ?, win_season = ?, death = ?, max_damage = ?, mvp_time = ?, "
      "kills = ?, hit_time = ?, shoot_time = ?, damage = ?, stats_season = ?, last_ship = ? WHERE id = ?");
  int c = 1;
  // Numbers each parameter by call order, so the calls must follow the question marks above.
  // Integers are widened to int64 first: a plain int32 would be ambiguous between the int64 and
  // double overloads of bind.
  auto put = [&](auto v) { s.bind(c++, v); };
  put(std::int64_t{r.registered});
  put(std::string_view(r.name));
  // Only a registered account stores a key; an unregistered one stores NULL and so reserves no
  // name. A key already held by another account violates UNIQUE and throws.
  if (r.registered)
    s.bind(c++, NameKey(r.name));
  else
    s.bindNull(c++);
  for (std::int64_t v : {std::int64_t{r.flag}, std::int64_t{r.cash_1}, std::int64_t{r.cash_2}, std::int64_t{r.energy}})
    put(v);
  put(r.energy_time);
  put(std::int64_t{r.pvp_score});
  put(std::int64_t{r.daily_day});
  put(r.daily_claim_day);
  put(r.limited_offer_time);
  put(std::int64_t{r.limited_bought});
  put(r.last_video_time);
  put(r.last_video_any);
  const SeasonStats& t = r.stats;
  for (std::int32_t v : {t.season, t.win_season, t.death, t.max_damage, t.mvp_time, t.kills, t.hit_time, t.shoot_time,
                         t.damage})
    put(std::int64_t{v});
  put(r.stats_season);
  put(std::string_view(r.last_ship));
  put(r.id);
  s.run();
  // SQLite counts matched rows even when no value changes, so 1 means the account exists, and 0 an
  // unknown id whose update would otherwise be lost silently.
  if (db_.changes() != 1) throw sql::Error("account " + std::to_string(r.id) + " is not in the store");
}

void Store::insertShip(std::int64_t account, ShipRecord& ship) {
  sql::Statement s = db_.prepare("INSERT INTO ships (account, ship_type, g0, g1, g2, g3) VALUES (?, ?, ?, ?, ?, ?)");
  s.bind(1, account).bind(2, ship.ship_type);
  for (int g = 0; g < 4; ++g) s.bind(3 + g, std::int64_t{ship.grades[static_cast<std::size_t>(g)]});
  s.run();
  ship.dbid = FromColumn(db_.lastInsertId());
}

void Store::saveShip(const ShipRecord& ship) {
  sql::Statement s = db_.prepare("UPDATE ships SET g0 = ?, g1 = ?, g2 = ?, g3 = ? WHERE dbid = ?");
  for (int g = 0; g < 4; ++g) s.bind(1 + g, std::int64_t{ship.grades[static_cast<std::size_t>(g)]});
  s.bind(5, AsColumn(ship.dbid));
  s.run();
  if (db_.changes() != 1) throw sql::Error("ship " + std::to_string(ship.dbid) + " is not in the store");
}

// An unknown dbid deletes nothing and is not an error, unlike in saveShip.
void Store::removeShip(std::uint64_t dbid) {
  sql::Statement s = db_.prepare("DELETE FROM ships WHERE dbid = ?");
  s.bind(1, AsColumn(dbid));
  s.run();
}

// Recording the same mission twice for an account breaks the primary key and throws.
void Store::insertMission(std::int64_t account, std::int32_t mission) {
  sql::Statement s = db_.prepare("INSERT INTO missions (account, mission) VALUES (?, ?)");
  s.bind(1, account).bind(2, std::int64_t{mission});
  s.run();
}

std::optional<std::int64_t> Store::creditToAbsorb(std::int64_t account, std::string_view pack, std::uint64_t session,
                                                  double now, double window) {
  // The connection that carried the confirmation ended (or the server stopped) within `window`
  // of it: the client may never have seen it. Without an end (a killed server), the credit's own
  // time counts.
  sql::Statement s = db_.prepare(
      "SELECT id FROM credits WHERE account = ? AND pack = ? AND session != ? AND absorbed = 0 AND "
      "((ended IS NOT NULL AND ended - at <= ?) OR (ended IS NULL AND at >= ?)) ORDER BY at DESC LIMIT 1");
  // With a window of 30, a credit made at 100 whose connection ended at 125 matches (25 <= 30)
  // whatever `now` is, and one ended at 140 does not. If no end was recorded and `now` is 120, the
  // limit is 120 - 30 = 90, so the credit made at 100 matches. The session test keeps a repeat
  // purchase on the same connection from being absorbed.
  s.bind(1, account).bind(2, pack).bind(3, AsColumn(session)).bind(4, window).bind(5, now - window);
  if (!s.step()) return std::nullopt;
  return s.integer(0);
}

// Credits that already have an end keep it, so a repeated call cannot move the time that
// creditToAbsorb measures. A session without credits updates no rows.
void Store::endCredits(std::uint64_t session, double at) {
  sql::Statement s = db_.prepare("UPDATE credits SET ended = ? WHERE session = ? AND ended IS NULL");
  s.bind(1, at).bind(2, AsColumn(session));
  s.run();
}

// Once marked, the credit is passed over by creditToAbsorb, so it can answer for one resend only.
void Store::absorbCredit(std::int64_t credit) {
  sql::Statement s = db_.prepare("UPDATE credits SET absorbed = 1 WHERE id = ?");
  s.bind(1, credit);
  s.run();
}

void Store::insertCredit(std::int64_t account, std::string_view pack, double at, std::uint64_t session) {
  sql::Statement s = db_.prepare("INSERT INTO credits (account, pack, at, session) VALUES (?, ?, ?, ?)");
  s.bind(1, account).bind(2, pack).bind(3, at).bind(4, AsColumn(session));
  s.run();
}

bool Store::nameTaken(std::string_view name, std::int64_t except) {
  // Unregistered accounts have a NULL key, which equals nothing in SQL, so they are not found.
  // `except` lets an account keep its own name or change only its case.
  sql::Statement s = db_.prepare("SELECT 1 FROM accounts WHERE name_key = ? AND id != ?");
  s.bind(1, NameKey(name)).bind(2, except);
  return s.step();
}

std::vector<RankEntry> Store::rankTop(int limit) {
  sql::Statement s = db_.prepare(
      "SELECT id, name, pvp_score, flag FROM accounts WHERE registered = 1 ORDER BY pvp_score DESC, id LIMIT ?");
  s.bind(1, std::int64_t{limit});
  std::vector<RankEntry> out;
  while (s.step())
    out.push_back({s.integer(0), s.text(1), static_cast<std::int32_t>(s.integer(2)), static_cast<std::int32_t>(s.integer(3))});
  return out;
}

std::int32_t Store::rankOf(std::int64_t id, std::int32_t score) {
  // Counts the accounts ahead in the same order as rankTop: with two higher scores and one equal
  // score under a smaller id, the count is 3 and the place 4. `score` is compared with stored
  // scores, so it must equal the account's saved one for the two to agree.
  sql::Statement s = db_.prepare(
      "SELECT COUNT(*) FROM accounts WHERE registered = 1 AND (pvp_score > ? OR (pvp_score = ? AND id < ?))");
  s.bind(1, std::int64_t{score}).bind(2, std::int64_t{score}).bind(3, id);
  s.step();
  return static_cast<std::int32_t>(s.integer(0)) + 1;
}

std::vector<std::pair<std::int64_t, std::int32_t>> Store::seasonRanking(std::int64_t season) {
  // `season > 0` tests the account's statistics counter of that name; the season number passed in
  // is matched against stats_season instead.
  sql::Statement s = db_.prepare(
      "SELECT id, pvp_score FROM accounts WHERE registered = 1 AND stats_season = ? AND season > 0 "
      "ORDER BY pvp_score DESC, id");
  s.bind(1, season);
  std::vector<std::pair<std::int64_t, std::int32_t>> out;
  while (s.step()) out.emplace_back(s.integer(0), static_cast<std::int32_t>(s.integer(1)));
  return out;
}

void Store::insertRankBonus(std::int64_t account, std::int64_t season, std::int32_t num, std::int32_t rank) {
  // OR IGNORE with UNIQUE(account, season) makes a repeated insert for a season harmless: the
  // first bonus stays, even if num or rank differ.
  sql::Statement s = db_.prepare("INSERT OR IGNORE INTO rank_bonus (account, season, num, rank) VALUES (?, ?, ?, ?)");
  s.bind(1, account).bind(2, season).bind(3, std::int64_t{num}).bind(4, std::int64_t{rank});
  s.run();
}

std::vector<RankBonus> Store::pendingRankBonus(std::int64_t account) {
  sql::Statement s = db_.prepare("SELECT id, num, rank FROM rank_bonus WHERE account = ? AND delivered = 0 ORDER BY id");
  s.bind(1, account);
  std::vector<RankBonus> out;
  while (s.step())
    out.push_back({s.integer(0), static_cast<std::int32_t>(s.integer(1)), static_cast<std::int32_t>(s.integer(2))});
  return out;
}

// Flags the row instead of deleting it; the kept row still blocks a second bonus for that season
// in insertRankBonus.
void Store::deliverRankBonus(std::int64_t bonus) {
  sql::Statement s = db_.prepare("UPDATE rank_bonus SET delivered = 1 WHERE id = ?");
  s.bind(1, bonus);
  s.run();
}

// A missing key gives nullopt, which differs from a key stored with empty text.
std::optional<std::string> Store::meta(std::string_view key) {
  sql::Statement s = db_.prepare("SELECT value FROM meta WHERE key = ?");
  s.bind(1, key);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

void Store::setMeta(std::string_view key, std::string_view value) {
  sql::Statement s = db_.prepare("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  s.bind(1, key).bind(2, value);
  s.run();
}

}  // namespace server
