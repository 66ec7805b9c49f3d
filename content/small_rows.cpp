// Built-in content rows; the content tests cross-check them against the rules they follow.
#include "content/content_rows.h"

namespace Korvel::Info::rows {
namespace {

// Rows hold text only; the count or limit of a task stands in its description and in no number
// field. The key number is not the count: TaskInfo_14 asks for 2 cruisers. Rows 03 to 17 go by
// target (turrets, battleships, destroyers, cruisers) with rising counts, 18 to 20 by hit points
// left and 21 to 23 by time left. The named members must stay in the order in which the struct
// declares them, or the row does not compile.
const TaskRow kTasks[] = {
    {.key = "TaskInfo_01", .name = "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", .description = "Mission Complete"},
    {.key = "TaskInfo_02", .name = "\uFFFD\u077B\uFFFD\uFFFD\uFFFD\uFFFD\u0435\uFFFD\uFFFD\uFFFD", .description = "Destory All Enemies"},
    {.key = "TaskInfo_03", .name = "\uFFFD\u077B\uFFFD2\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", .description = "Destory 2 Turrets"},
    {.key = "TaskInfo_04", .name = "\uFFFD\u077B\uFFFD3\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", .description = "Destory 3 Turrets"},
    {.key = "TaskInfo_05", .name = "\uFFFD\u077B\uFFFD4\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", .description = "Destory 4 Turrets"},
    {.key = "TaskInfo_06", .name = "\uFFFD\u077B\uFFFD1\uFFFD\uFFFD\u057D\uFFFD\u043D\uFFFD", .description = "Destory 1 Battleships"},
    {.key = "TaskInfo_07", .name = "\uFFFD\u077B\uFFFD2\uFFFD\uFFFD\u057D\uFFFD\u043D\uFFFD", .description = "Destory 2 Battleships"},
    {.key = "TaskInfo_08", .name = "\uFFFD\u077B\uFFFD3\uFFFD\uFFFD\u057D\uFFFD\u043D\uFFFD", .description = "Destory 3 Battleships"},
    {.key = "TaskInfo_09", .name = "\uFFFD\u077B\uFFFD4\uFFFD\uFFFD\u057D\uFFFD\u043D\uFFFD", .description = "Destory 4 Battleships"},
    {.key = "TaskInfo_10", .name = "\uFFFD\u077B\uFFFD2\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", .description = "Destory 2 Destroyers"},
    {.key = "TaskInfo_11", .name = "\uFFFD\u077B\uFFFD3\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", .description = "Destory 3 Destroyers"},
    {.key = "TaskInfo_12", .name = "\uFFFD\u077B\uFFFD4\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", .description = "Destory 4 Destroyers"},
    {.key = "TaskInfo_13", .name = "\uFFFD\u077B\uFFFD5\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", .description = "Destory 5 Destroyers"},
    {.key = "TaskInfo_14", .name = "\uFFFD\u077B\uFFFD2\uFFFD\uFFFD\u0472\uFFFD\uFFFD", .description = "Destory 2 Cruisers"},
    {.key = "TaskInfo_15", .name = "\uFFFD\u077B\uFFFD3\uFFFD\uFFFD\u0472\uFFFD\uFFFD", .description = "Destory 3 Cruisers"},
    {.key = "TaskInfo_16", .name = "\uFFFD\u077B\uFFFD4\uFFFD\uFFFD\u0472\uFFFD\uFFFD", .description = "Destory 4 Cruisers"},
    {.key = "TaskInfo_17", .name = "\uFFFD\u077B\uFFFD5\uFFFD\uFFFD\u0472\uFFFD\uFFFD", .description = "Destory 5 Cruisers"},
    {.key = "TaskInfo_18", .name = "\uFFFD\uFFFD\uFFFD\uFFFD50%HP\uFFFD\uFFFD\u02A4", .description = "Over 50% HP"},
    {.key = "TaskInfo_19", .name = "\uFFFD\uFFFD\uFFFD\uFFFD75%HP\uFFFD\uFFFD\u02A4", .description = "Over 75% HP"},
    {.key = "TaskInfo_20", .name = "\uFFFD\uFFFD\uFFFD\uFFFD90%HP\uFFFD\uFFFD\u02A4", .description = "Over 90% HP"},
    {.key = "TaskInfo_21", .name = "\u02A3\uFFFD\uFFFD\u02B1\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD60\uFFFD\uFFFD\uFFFD\u02A4", .description = "Remaining Time > 01:00"},
    {.key = "TaskInfo_22", .name = "\u02A3\uFFFD\uFFFD\u02B1\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD90\uFFFD\uFFFD\uFFFD\u02A4", .description = "Remaining Time > 01:30"},
    {.key = "TaskInfo_23", .name = "\u02A3\uFFFD\uFFFD\u02B1\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD120\uFFFD\uFFFD\uFFFD\u02A4", .description = "Remaining Time > 02:00"},
};

// `item_name` is a short lower-case word, while `item_info` is display text. The blanks before
// "+500" are part of that text, and the amount appears here as text only.
const ItemRow kItems[] = {
    {.item_key = "item_1", .item_name = "hp", .item_info = "ARMOR RESTORED"},
    {.item_key = "item_2", .item_name = "damage", .item_info = "DAMAGE INCREASED"},
    {.item_key = "item_3", .item_name = "speed", .item_info = "SPEED UP"},
    {.item_key = "item_4", .item_name = "sliver", .item_info = "   +500"},
};

// Added in the order 1, 4, 2, 3.
const UpgradeRow kUpgrades[] = {
    {.upgrade_key = "upgrade_1", .upgrade_name = "Weapon System", .upgrade_info = "Weapon system is to control the shoot damage from gun and torpedo"},
    {.upgrade_key = "upgrade_4", .upgrade_name = "Fire Control System", .upgrade_info = "Fire Control system allows for faster reload and more accuracy"},
    {.upgrade_key = "upgrade_2", .upgrade_name = "Armor System", .upgrade_info = "Armor system improves ship protection and survivability"},
    {.upgrade_key = "upgrade_3", .upgrade_name = "Engine System", .upgrade_info = "Engine system increases ship movement and steering speed"},
};

// `dollar` and `tips` are text, `coin` is the number. `tips` repeats `coin` in digits, so change
// both together. Bigger packs give more per dollar: about 2500 coins in the first and 3500 in the
// last. `coin` is also the value a record keeps when the store has no usable amount; the progress
// tests repeat 30000 and 65000 for coin3 and coin4.
const CoinRow kCoins[] = {
    {.key = "coin1", .dollar = "1.99", .tips = "5000", .coin = 5000},
    {.key = "coin2", .dollar = "4.99", .tips = "13000", .coin = 13000},
    {.key = "coin3", .dollar = "9.99", .tips = "30000", .coin = 30000},
    {.key = "coin4", .dollar = "19.99", .tips = "65000", .coin = 65000},
    {.key = "coin5", .dollar = "49.99", .tips = "170000", .coin = 170000},
    {.key = "coin6", .dollar = "99.99", .tips = "350000", .coin = 350000},
};

// Same six prices as the coin packs, in the same order, and again `tips` repeats the amount as
// text. These keys have a two-digit number ("buck01") and the coin keys do not ("coin1"), so a key
// built from a number needs the right form for its kind.
const BuckRow kBucks[] = {
    {.key = "buck01", .dollar = "1.99", .tips = "20", .buck = 20},
    {.key = "buck02", .dollar = "4.99", .tips = "52", .buck = 52},
    {.key = "buck03", .dollar = "9.99", .tips = "120", .buck = 120},
    {.key = "buck04", .dollar = "19.99", .tips = "260", .buck = 260},
    {.key = "buck05", .dollar = "49.99", .tips = "680", .buck = 680},
    {.key = "buck06", .dollar = "99.99", .tips = "1400", .buck = 1400},
};

// A day pays in one currency and the other amount is 0. The icon follows the currency, with names
// that are easy to mix up: "bucks_01" goes with `cash` and "golds_01" with `buck`. Over the seven
// days that makes 8800 cash and 37 bucks. `description` just repeats the key.
const DailyRewardRow kDailyRewards[] = {
    {.key = "DailyRewardInfo_01", .name = "Day 1", .description = "DailyRewardInfo_01", .icon = "bucks_01", .buck = 0, .cash = 800},
    {.key = "DailyRewardInfo_02", .name = "Day 2", .description = "DailyRewardInfo_02", .icon = "golds_01", .buck = 5, .cash = 0},
    {.key = "DailyRewardInfo_03", .name = "Day 3", .description = "DailyRewardInfo_03", .icon = "bucks_01", .buck = 0, .cash = 1500},
    {.key = "DailyRewardInfo_04", .name = "Day 4", .description = "DailyRewardInfo_04", .icon = "bucks_01", .buck = 0, .cash = 2500},
    {.key = "DailyRewardInfo_05", .name = "Day 5", .description = "DailyRewardInfo_05", .icon = "golds_01", .buck = 12, .cash = 0},
    {.key = "DailyRewardInfo_06", .name = "Day 6", .description = "DailyRewardInfo_06", .icon = "bucks_01", .buck = 0, .cash = 4000},
    {.key = "DailyRewardInfo_07", .name = "Day 7", .description = "DailyRewardInfo_07", .icon = "golds_01", .buck = 20, .cash = 0},
};

// Tiers 1 to 3 pay coins, doubling from 3000 to 12000, and tiers 4 and 5 pay gold instead. The
// reward per battle rises by 100 a tier, so tier n gives 300 + 100 * n: 400 for the first and 800
// for the fifth.
const RankRewardRow kRankRewards[] = {
    {.key = "Rank_1", .rank_name = "Ensign", .rank_coin_rewards = 3000, .rank_gold_rewards = 0, .battle_coin_reward = 400},
    {.key = "Rank_2", .rank_name = "Lieutenant", .rank_coin_rewards = 6000, .rank_gold_rewards = 0, .battle_coin_reward = 500},
    {.key = "Rank_3", .rank_name = "Commander", .rank_coin_rewards = 12000, .rank_gold_rewards = 0, .battle_coin_reward = 600},
    {.key = "Rank_4", .rank_name = "Captain", .rank_coin_rewards = 0, .rank_gold_rewards = 100, .battle_coin_reward = 700},
    {.key = "Rank_5", .rank_name = "Admiral", .rank_coin_rewards = 0, .rank_gold_rewards = 250, .battle_coin_reward = 800},
};

// A "\n" splits a tip into two lines at a chosen place, so keep it sensible when the wording
// changes.
const TipsRow kTips[] = {
    {.key = "Tip_1", .text = "Welcome to Claymoor!"},
    {.key = "Tip_2", .text = "Hold the screen and move to aim"},
    {.key = "Tip_3", .text = "Tap another side to shoot"},
    {.key = "Tip_4", .text = "Congratulation!\nTutorial Complete!"},
    {.key = "Tip_5", .text = "Aim to shoot the target\nTap SKIP to start!"},
    {.key = "Tip_6", .text = "Aim to shoot the clay\nTap SKIP to start!"},
    {.key = "Tip_7", .text = "Advanced bullets can expand\nthe aim scope"},
    {.key = "Tip_8", .text = "Advanced guns can aim the\ntarget smoothly"},
    {.key = "Tip_9", .text = "Advanced glasses can make gun\nshoot more stable"},
};

// Numbering starts at 0 here and not at 1 as in the other tables. The numbers are not padded, so
// sorting the keys as text would put Guidance_10 and Guidance_11 before Guidance_2. The bracketed
// codes are markup inside the text: "[fbce1a]" opens a marked stretch and "[-]" ends it.
const GuidanceRow kGuidance[] = {
    {.key = "Guidance_0", .txt = "Welcome to Brinecrest!"},
    {.key = "Guidance_1", .txt = "This is the [fbce1a]Final Test[-]"},
    {.key = "Guidance_2", .txt = "Drive to the [fbce1a]First Point"},
    {.key = "Guidance_3", .txt = "[fbce1a]Turn Right[-] to the [fbce1a]Second Point![-]"},
    {.key = "Guidance_4", .txt = "[fbce1a]Slide the screen[-] to rotate the view"},
    {.key = "Guidance_5", .txt = "[fbce1a]Symbol[-] of three different type of ships"},
    {.key = "Guidance_6", .txt = "Find the target and [fbce1a]Aim[-] him!"},
    {.key = "Guidance_7", .txt = "Press [fbce1a]Fire[-] to destory him!"},
    {.key = "Guidance_8", .txt = "Below is the [fbce1a]Turret Condition[-]"},
    {.key = "Guidance_9", .txt = "Use [fbce1a]Zoom In[-] button to Aim!"},
    {.key = "Guidance_10", .txt = "Destroy the target!"},
    {.key = "Guidance_11", .txt = "Congratulations,Captain!"},
};

}  // namespace

// The span points at the array above and copies nothing; the array lives as long as the program,
// so the view may be kept. Its length comes from the array, so a new row needs no change here.
std::span<const TaskRow> Tasks() { return kTasks; }
// Position and key number differ by one: entry 0 is item_1.
std::span<const ItemRow> Items() { return kItems; }
// The rows come out in the order 1, 4, 2, 3, so entry 1 is upgrade_4. Find an upgrade by its key
// and not by its position.
std::span<const UpgradeRow> Upgrades() { return kUpgrades; }
// The rows are const: a changed amount lives in the record and the store, never here.
std::span<const CoinRow> Coins() { return kCoins; }
std::span<const BuckRow> Bucks() { return kBucks; }
// Day n is entry n - 1.
std::span<const DailyRewardRow> DailyRewards() { return kDailyRewards; }
// Tier n is entry n - 1, so Rank_5 is the last one.
std::span<const RankRewardRow> RankRewards() { return kRankRewards; }
std::span<const TipsRow> TipsRows() { return kTips; }
// Here the position equals the key number, since the first key is Guidance_0.
std::span<const GuidanceRow> GuidanceRows() { return kGuidance; }

}  // namespace Korvel::Info::rows
