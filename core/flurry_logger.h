#pragma once
// The game's analytics events, reached as Zb::Qn::Singleton<FlurryLogger>::Instance(). Each
// operation logs one event with the current analytics agent; integers go as decimal text. The
// spend and purchase operations of both currencies also log a "First_" event once per
// installation, remembered in the preference store under the event's name with the value 11.
#include <string>
#include <string_view>

#include "analytics/event.h"

class FlurryLogger {
 public:
  void Coins_Out(std::string_view type, int coins);
  void Coins_Consume(int day, int nLevel, std::string_view type, int coins);
  void First_Coins_Consume(int day, int nLevel, std::string_view type, int coins);
  void VideoWatch(int type);
  void Coins_Purchased(int day, int nLevel, std::string_view type, std::string_view dollars);
  void First_Coins_Purchased(int day, int nLevel, std::string_view type, std::string_view dollars);
  void Coins_Open(std::string_view type);
  void Golds_Out(std::string_view type, int Golds);
  void Golds_Consume(int day, int nLevel, std::string_view type, int Golds);
  void First_Golds_Consume(int day, int nLevel, std::string_view type, int Golds);
  void Golds_Purchased(int day, int nLevel, std::string_view type, std::string_view dollars);
  void First_Golds_Purchased(int day, int nLevel, std::string_view type, std::string_view dollars);
  void Golds_Open(std::string_view type);
  void Tutorial(std::string_view type);
  void DailyBonus_Open(int day);
  void LimitedOffer_Open(int hourleft);
  void LimitedOffer_Purchase(int Golds, int hourleft);
  void Booster_Use(int day, int mission_id, int booster_times);
  void Ship_Purchase(std::string_view item_id);
  void Level_Play_First(int level);
  void Level_Complete_First(int level);
  // Logs "Ship_Upgrade".
  void Upgrade_Part(std::string_view type, std::string_view ship_id);
  void Level_Play_Replay(int level);
  void Level_Play_Failed(int nLevel);
  void Rate_Click();
  void PVP_Click();
  void PVP_Register();
  void Level_Click();

 private:
  static void Send(std::string_view name, analytics::Params params);
  static void Send(std::string_view name);
  // True the first time for this installation; writes the marker.
  static bool TakeFirst(std::string_view marker);
};
