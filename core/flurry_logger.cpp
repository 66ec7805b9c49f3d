/*
 * Turns game actions into named events with text parameters and passes them to the current
 * analytics agent through the two Send overloads. Spends and purchases also ask TakeFirst whether
 * a marker is already in the FileUtils store, and a missing marker adds the matching First_ event.
 * That extra event goes out before a spend but after a purchase. The logger has no fields of its
 * own, so the stored markers are the only state that changes what a call logs.
 */
#include "core/flurry_logger.h"

#include "analytics/agent.h"
#include "core/file_utils.h"

namespace {

std::string Num(int value) { return std::to_string(value); }

// Builds the parameters shared by the spend and purchase events and their First_ forms, so both
// events of a pair carry the same keys in the same order. For example, day 3, nLevel 7, type
// "Upgrade", key "coins" and amount "1200" give day=3, nLevel=7, type=Upgrade, coins=1200.
analytics::Params DayLevel(int day, int nLevel, std::string_view type, std::string_view amount_key,
                           std::string amount) {
  return {{"day", Num(day)}, {"nLevel", Num(nLevel)}, {"type", std::string(type)}, {std::string(amount_key), std::move(amount)}};
}

}  // namespace

void FlurryLogger::Send(std::string_view name, analytics::Params params) {
  analytics::Agent::Current().LogEvent(name, std::move(params));
}

// For events without parameters: the agent gets the name alone, not an empty parameter set, and
// the tests tell the two apart.
void FlurryLogger::Send(std::string_view name) { analytics::Agent::Current().LogEvent(name); }

// Checks and claims the marker in one call, so a caller that gets true must log the First_ event
// itself; asking again returns false.
bool FlurryLogger::TakeFirst(std::string_view marker) {
  FileUtils& store = FileUtils::getInstance();
  // Only the presence of an entry counts, not its content: an empty text or a 0 under this name
  // also blocks the First_ event.
  if (store.ReadFile(marker)) return false;
  store.WriteFile(marker, 11);
  return true;
}

void FlurryLogger::Coins_Out(std::string_view type, int coins) {
  Send("Coins_Out", {{"type", std::string(type)}, {"coins", Num(coins)}});
}

// The marker is taken before either event is sent, so the very first spend logs
// First_Coins_Consume and then Coins_Consume with equal parameters.
void FlurryLogger::Coins_Consume(int day, int nLevel, std::string_view type, int coins) {
  if (TakeFirst("First_Coins_Consume")) First_Coins_Consume(day, nLevel, type, coins);
  Send("Coins_Consume", DayLevel(day, nLevel, type, "coins", Num(coins)));
}

// Logs without looking at the marker or writing it; the once-only rule is kept by Coins_Consume.
void FlurryLogger::First_Coins_Consume(int day, int nLevel, std::string_view type, int coins) {
  Send("First_Coins_Consume", DayLevel(day, nLevel, type, "coins", Num(coins)));
}

void FlurryLogger::VideoWatch(int type) { Send("VideoWatch", {{"type", Num(type)}}); }

// The amount is text already and is passed on as given, without parsing. Unlike a spend, the
// purchase event goes out first and its First_ event follows.
void FlurryLogger::Coins_Purchased(int day, int nLevel, std::string_view type, std::string_view dollars) {
  Send("Coins_Purchased", DayLevel(day, nLevel, type, "dollars", std::string(dollars)));
  if (TakeFirst("First_Coins_Purchased")) First_Coins_Purchased(day, nLevel, type, dollars);
}

void FlurryLogger::First_Coins_Purchased(int day, int nLevel, std::string_view type, std::string_view dollars) {
  Send("First_Coins_Purchased", DayLevel(day, nLevel, type, "dollars", std::string(dollars)));
}

void FlurryLogger::Coins_Open(std::string_view type) { Send("Coins_Open", {{"type", std::string(type)}}); }

void FlurryLogger::Golds_Out(std::string_view type, int Golds) {
  Send("Golds_Out", {{"type", std::string(type)}, {"Golds", Num(Golds)}});
}

void FlurryLogger::Golds_Consume(int day, int nLevel, std::string_view type, int Golds) {
  if (TakeFirst("First_Golds_Consume")) First_Golds_Consume(day, nLevel, type, Golds);
  Send("Golds_Consume", DayLevel(day, nLevel, type, "Golds", Num(Golds)));
}

void FlurryLogger::First_Golds_Consume(int day, int nLevel, std::string_view type, int Golds) {
  Send("First_Golds_Consume", DayLevel(day, nLevel, type, "Golds", Num(Golds)));
}

void FlurryLogger::Golds_Purchased(int day, int nLevel, std::string_view type, std::string_view dollars) {
  Send("Golds_Purchased", DayLevel(day, nLevel, type, "dollars", std::string(dollars)));
  if (TakeFirst("First_Golds_Purchased")) First_Golds_Purchased(day, nLevel, type, dollars);
}

void FlurryLogger::First_Golds_Purchased(int day, int nLevel, std::string_view type, std::string_view dollars) {
  Send("First_Golds_Purchased", DayLevel(day, nLevel, type, "dollars", std::string(dollars)));
}

void FlurryLogger::Golds_Open(std::string_view type) { Send("Golds_Open", {{"type", std::string(type)}}); }

void FlurryLogger::Tutorial(std::string_view type) { Send("Tutorial", {{"type", std::string(type)}}); }

void FlurryLogger::DailyBonus_Open(int day) { Send("DailyBonus_Open", {{"day", Num(day)}}); }

void FlurryLogger::LimitedOffer_Open(int hourleft) { Send("LimitedOffer_Open", {{"hourleft", Num(hourleft)}}); }

void FlurryLogger::LimitedOffer_Purchase(int Golds, int hourleft) {
  Send("LimitedOffer_Purchase", {{"Golds", Num(Golds)}, {" hourleft", Num(hourleft)}});
}

void FlurryLogger::Booster_Use(int day, int mission_id, int booster_times) {
  Send("Booster_Use", {{"day", Num(day)}, {"mission_id", Num(mission_id)}, {"booster_times", Num(booster_times)}});
}

void FlurryLogger::Ship_Purchase(std::string_view item_id) { Send("Ship_Purchase", {{"ship_id", std::string(item_id)}}); }

void FlurryLogger::Level_Play_First(int level) { Send("Level_Play_First", {{"level", Num(level)}}); }

void FlurryLogger::Level_Complete_First(int level) { Send("Level_Complete_First", {{"level", Num(level)}}); }

// Both arguments are string views, so swapping them still compiles; the event lists ship_id first
// although type comes first here.
void FlurryLogger::Upgrade_Part(std::string_view type, std::string_view ship_id) {
  Send("Ship_Upgrade", {{"ship_id", std::string(ship_id)}, {"type", std::string(type)}});
}

void FlurryLogger::Level_Play_Replay(int level) { Send("Level_Play_Replay", {{"level", Num(level)}}); }

void FlurryLogger::Level_Play_Failed(int nLevel) { Send("Level_Play_Failed", {{"nLevel", Num(nLevel)}}); }

void FlurryLogger::Rate_Click() { Send("Rate_Click"); }
void FlurryLogger::PVP_Click() { Send("PVP_Click"); }
void FlurryLogger::PVP_Register() { Send("PVP_Register"); }
void FlurryLogger::Level_Click() { Send("Level_Click"); }
