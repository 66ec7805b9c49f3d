#pragma once
// Account: the player entity while this client is in the lobby. It relays the server's lobby
// replies (balances, purchases, daily bonus, rank data, registration) as main-thread events,
// keeps the table of the player's owned ships with their database ids, and sends the lobby's
// base calls that need a ship's database id.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/value.h"
#include "online/e_game_object.h"

class Account : public EGameObject {
 public:
  // Rows of the rank list.
  static constexpr int kRankRows = 50;

  explicit Account(std::int32_t id);

  // Owned ships: records by database id, database ids by ship key, keys in server order.
  std::map<std::uint64_t, engine::ValueMap> avatars;
  std::map<std::string, std::uint64_t, std::less<>> avatar_array;
  std::vector<std::string> list_av;
  int array_length = 0;
  std::string name;
  std::int32_t flag = 0;

  // Fires "onLoginSuccessfully", takes the flag and score, asks for the ship list.
  void onInit() override;

  bool isRegister() const;
  bool daily() const;
  int daily_day() const;

  // Requests. Those naming a ship by number send nothing (false, logged) for a ship the table
  // does not hold.
  bool selectAvatarGame(int num);
  void selectAvatarGame(std::uint64_t dbid);
  bool updateShip(int num, int type);
  void buyShip(const std::string& ship_type, int type);
  void reqCreateAvatar(std::int32_t ship_type);
  void reqRemoveAvatar(const std::string& name);

  // Server-called.
  void onResouceChange(std::int32_t cash, std::int32_t buck, const std::string& type);
  void onResouceRefresh(std::int32_t cash_1, std::int32_t cash_2, std::int32_t energy);
  void onGetRankBonus(std::int32_t num, std::int32_t rank);
  void onGetDaily();
  void onDaily(std::int32_t day);
  void OngetPlayerInfo(const engine::ValueMap& infos);
  void onRegister();
  void onGetRank(std::int32_t num);
  void changeName(const std::string& s);
  void changeFlag(std::int32_t s);
  void OnVideoReward(std::int32_t type);
  void onReqRankList(const engine::ValueMap& infos);
  void onRecharge();
  void onLimitedOfferBuy(std::int32_t diamond, std::int32_t time);
  void onLevelComplete(std::int32_t num);
  void onCreateAvatarResult(std::uint8_t retcode, const engine::Value& info);
  void onRemoveAvatar(std::uint64_t dbid);
  void onUpdateShip(const engine::ValueMap& info);
  void onReqAvatarList(const engine::ValueMap& infos);
  void onBuySlot(std::uint8_t retcode);
  void onGetNextTime(std::int32_t time);

  // The ship table as an event argument: records under their database ids in decimal.
  engine::Value avatarsValue() const;
  // The key list as an event argument.
  engine::Value listValue() const;

 private:
  // Adds one ship record; false (logged) for a malformed record or a repeated id or key.
  bool AddShip(const engine::ValueMap& info, const char* caller);
  // The owned ship records in list order, as the server's "values" would hold them.
  engine::ValueList Records() const;
};

// The database id of a ship record, when it holds an unsigned integer "dbid".
std::optional<std::uint64_t> DbidOf(const engine::ValueMap& record);
