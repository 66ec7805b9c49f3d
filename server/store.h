#pragma once
// The server's accounts in SQLite (WAL). Every change runs in one transaction; a caller sends
// its confirmation only after atomically() has returned true, so nothing confirmed is lost when
// the process dies. Statements bind every value; no outside text reaches the SQL.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/account_row.h"
#include "server/sql.h"

namespace server {

struct RankEntry {
  std::int64_t id = 0;
  std::string name;
  std::int32_t pvp_score = 0;
  std::int32_t flag = 0;
};

struct RankBonus {
  std::int64_t id = 0;
  std::int32_t num = 0;   // silver when above 0, gold as its negative otherwise
  std::int32_t rank = 0;  // place counted from 0
};

class Store {
 public:
  // `durable`: synchronous=FULL (every commit reaches the disk), else NORMAL (a commit survives the
  // process being killed, not a power cut).
  Store(const std::string& path, bool durable);

  // Runs `work` in one transaction; false (logged, rolled back) when any statement failed.
  bool atomically(const std::function<void()>& work);

  std::optional<AccountRow> findByLogin(std::string_view login);
  std::optional<AccountRow> findById(std::int64_t id);

  // Inside atomically(): a new account with its starter ships; fills `row.id` and the ships' ids.
  void insertAccount(AccountRow& row);
  // Inside atomically(): every column of the account row (not its ships or missions).
  void saveAccount(const AccountRow& row);
  // Inside atomically(): fills `ship.dbid`.
  void insertShip(std::int64_t account, ShipRecord& ship);
  void saveShip(const ShipRecord& ship);
  void removeShip(std::uint64_t dbid);
  void insertMission(std::int64_t account, std::int32_t mission);

  // Pack credits: an earlier credit of `pack` on another session, not yet absorbing a resend,
  // whose connection ended within `window` seconds of it (or, never marked ended, made within
  // `window` before `now`).
  std::optional<std::int64_t> creditToAbsorb(std::int64_t account, std::string_view pack, std::uint64_t session,
                                             double now, double window);
  // The connection of `session` ended at `at`.
  void endCredits(std::uint64_t session, double at);
  void absorbCredit(std::int64_t credit);
  void insertCredit(std::int64_t account, std::string_view pack, double at, std::uint64_t session);

  // True when a registered account other than `except` has this name (case-insensitive).
  bool nameTaken(std::string_view name, std::int64_t except);
  std::vector<RankEntry> rankTop(int limit);
  // Place counted from 1 among registered accounts (higher score first, then older account).
  std::int32_t rankOf(std::int64_t id, std::int32_t score);
  // Registered accounts that played this season, best first.
  std::vector<std::pair<std::int64_t, std::int32_t>> seasonRanking(std::int64_t season);

  void insertRankBonus(std::int64_t account, std::int64_t season, std::int32_t num, std::int32_t rank);
  std::vector<RankBonus> pendingRankBonus(std::int64_t account);
  void deliverRankBonus(std::int64_t bonus);

  std::optional<std::string> meta(std::string_view key);
  void setMeta(std::string_view key, std::string_view value);

  sql::Database& db() { return db_; }

 private:
  void loadChildren(AccountRow& row);
  AccountRow readAccount(sql::Statement& s);

  sql::Database db_;
};

}  // namespace server
