/*
 * Builds the content table once and hands out the same instance until it is reset. The constructor
 * walks the row lists one type at a time, and for each row creates a record in that type's vector,
 * copies the row into it, restores stored progress over it and enters its address in hash. The
 * vectors own the records and hash only points into them, so neither may change size on its own
 * after construction. Reset throws the whole table away, and the next GetInstance repeats the
 * build from the store.
 */
#include "content/init.h"

#include <cassert>

#include "content/content_rows.h"
#include "engine/reset.h"

namespace Korvel::Info {

std::unique_ptr<Init> Init::instance_;

namespace {

// Registers Reset with the engine, so that StaticReset::ResetAll drops this table as well.
engine::StaticResetter reset_content("Korvel::Info::Init", [] { Init::Reset(); });

// Makes owning strings from the views, so a record does not depend on the row's text.
std::vector<std::string> ToTexts(rows::Texts texts) { return {texts.begin(), texts.end()}; }

std::vector<std::vector<std::string>> ToTextLists(rows::TextLists lists) {
  std::vector<std::vector<std::string>> out;
  out.reserve(lists.size());
  for (rows::Texts texts : lists) out.push_back(ToTexts(texts));
  return out;
}

}  // namespace

Init::Init() {
  FileUtils& store = FileUtils::getInstance();
  // Room for 256 entries takes the 198 records without a rehash while the table fills.
  hash.reserve(256);
  // Creates the record, lets `fill` set its fields, restores its progress, then adds it.
  auto add = [this, &store](auto& records, std::string_view key, auto&& fill) {
    // Growing past the reserved capacity would move the records and leave the pointers already in
    // hash dangling, so each vector below is reserved to its row count before the first add.
    assert(records.size() < records.capacity() && "records must not move once in the table");
    auto& record = records.emplace_back(store);
    // The order matters: load builds its store key from the record's key, and a fill that ran
    // after load would overwrite the restored progress with the row's starting value. For a Buck,
    // fill sets key and the built-in amount, then load looks under key + "buck".
    fill(record);
    record.load();
    // emplace keeps the first entry when a key repeats, so a second record would sit in its vector
    // but be out of reach of lookups. Keys must therefore be unique across all twelve types, not
    // just within one. The attribute covers builds where assert expands to nothing and added goes
    // unread.
    [[maybe_unused]] bool added = hash.emplace(std::string(key), &record).second;
    assert(added && "record keys are unique");
  };

  ships_.reserve(rows::Ships().size());
  for (const rows::ShipRow& r : rows::Ships()) {
    add(ships_, r.key, [&r](ShipInfo& s) {
      s.key = r.key;
      s.name = r.name;
      s.cost_cash = r.cost_cash;
      s.cost_diamond = r.cost_diamond;
      // Assigning an initializer list to the record's list copies the elements.
      s.gun_list = r.gun_list;
      s.yulei_num = r.yulei_num;
      s.level = r.level;
      s.gun_num = r.gun_num;
      s.paodan_time = r.paodan_time;
      s.width = r.width;
      s.height = r.height;
      s.length = r.length;
      s.type = r.type;
      s.have = r.have;
      s.icon = r.icon;
      s.modelID = r.modelID;
      s.depend_on = r.depend_on;
      s.hp_list = r.hp_list;
      s.gun_mindmg_list = r.gun_mindmg_list;
      s.gun_maxdmg_list = r.gun_maxdmg_list;
      s.gun_cri = r.gun_cri;
      s.reload_list = r.reload_list;
      s.offset_list = r.offset_list;
      s.attack_distance_list = r.attack_distance_list;
      s.yulei_dmg_list = r.yulei_dmg_list;
      s.dmg_range2 = r.dmg_range2;
      s.yulei_reload_list = r.yulei_reload_list;
      s.yulei_dispear_time = r.yulei_dispear_time;
      s.speed_list = r.speed_list;
      s.angle_speed_list = r.angle_speed_list;
      s.detected_distance = r.detected_distance;
      s.be_detected_distance = r.be_detected_distance;
      s.up_price_list = r.up_price_list;
      s.ship_info = r.ship_info;
    });
  }

  units_.reserve(rows::Units().size());
  for (const rows::UnitRow& r : rows::Units()) {
    add(units_, r.key, [&r](ShipAlone& u) {
      u.key = r.key;
      u.name = r.name;
      u.yulei_num = r.yulei_num;
      u.paodan_time = r.paodan_time;
      u.type = r.type;
      u.scale = r.scale;
      u.icon = r.icon;
      u.modelID = r.modelID;
      u.hp = r.hp;
      u.gun_mindmg = r.gun_mindmg;
      u.gun_maxdmg = r.gun_maxdmg;
      u.gun_cri = r.gun_cri;
      u.yulei_dispear_time = r.yulei_dispear_time;
      u.reload = r.reload;
      u.offset = r.offset;
      u.attack_distance = r.attack_distance;
      u.yulei_reload = r.yulei_reload;
      u.yulei_dmg = r.yulei_dmg;
      u.dmg_range2 = r.dmg_range2;
      u.speed = r.speed;
      u.angle_speed = r.angle_speed;
      u.detected_distance = r.detected_distance;
      u.be_detected_distance = r.be_detected_distance;
    });
  }

  items_.reserve(rows::Items().size());
  for (const rows::ItemRow& r : rows::Items()) {
    add(items_, r.item_key, [&r](Item& i) {
      i.item_key = r.item_key;
      i.item_name = r.item_name;
      i.item_info = r.item_info;
    });
  }

  upgrades_.reserve(rows::Upgrades().size());
  for (const rows::UpgradeRow& r : rows::Upgrades()) {
    add(upgrades_, r.upgrade_key, [&r](Upgrade& u) {
      u.upgrade_key = r.upgrade_key;
      u.upgrade_name = r.upgrade_name;
      u.upgrade_info = r.upgrade_info;
    });
  }

  coins_.reserve(rows::Coins().size());
  for (const rows::CoinRow& r : rows::Coins()) {
    add(coins_, r.key, [&r](Coin& c) {
      c.key = r.key;
      c.dollar = r.dollar;
      c.tips = r.tips;
      c.coin = r.coin;
    });
  }

  bucks_.reserve(rows::Bucks().size());
  for (const rows::BuckRow& r : rows::Bucks()) {
    add(bucks_, r.key, [&r](Buck& b) {
      b.key = r.key;
      b.dollar = r.dollar;
      b.tips = r.tips;
      b.buck = r.buck;
    });
  }

  daily_rewards_.reserve(rows::DailyRewards().size());
  for (const rows::DailyRewardRow& r : rows::DailyRewards()) {
    add(daily_rewards_, r.key, [&r](DailyReward& d) {
      d.key = r.key;
      d.name = r.name;
      d.description = r.description;
      d.icon = r.icon;
      d.buck = r.buck;
      d.cash = r.cash;
    });
  }

  tips_.reserve(rows::TipsRows().size());
  for (const rows::TipsRow& r : rows::TipsRows()) {
    add(tips_, r.key, [&r](Tips& t) {
      t.key = r.key;
      t.text = r.text;
    });
  }

  levels_.reserve(rows::Levels().size());
  for (const rows::LevelRow& r : rows::Levels()) {
    add(levels_, r.key, [&r](LevelInfo& l) {
      l.key = r.key;
      l.name = r.name;
      l.changjing = r.changjing;
      l.have = r.have;
      l.part = r.part;
      l.title = r.title;
      l.level_info = r.level_info;
      l.time = r.time;
      l.cash = r.cash;
      l.info = r.info;
      // The lists of texts go through the helpers because string_view does not convert to
      // std::string implicitly.
      l.target = ToTexts(r.target);
      l.teammate = r.teammate;
      l.ship = r.ship;
      l.daoju = ToTextLists(r.daoju);
      l.enemy_info = ToTextLists(r.enemy_info);
      l.task_1 = r.task_1;
      l.task_2 = r.task_2;
      l.task_3 = r.task_3;
    });
  }

  tasks_.reserve(rows::Tasks().size());
  for (const rows::TaskRow& r : rows::Tasks()) {
    add(tasks_, r.key, [&r](TaskInfo& t) {
      t.key = r.key;
      t.name = r.name;
      t.description = r.description;
    });
  }

  rank_rewards_.reserve(rows::RankRewards().size());
  for (const rows::RankRewardRow& r : rows::RankRewards()) {
    add(rank_rewards_, r.key, [&r](RankReward& k) {
      k.key = r.key;
      k.rank_name = r.rank_name;
      k.rank_coin_rewards = r.rank_coin_rewards;
      k.rank_gold_rewards = r.rank_gold_rewards;
      k.battle_coin_reward = r.battle_coin_reward;
    });
  }

  guidance_.reserve(rows::GuidanceRows().size());
  for (const rows::GuidanceRow& r : rows::GuidanceRows()) {
    add(guidance_, r.key, [&r](Guidance& g) {
      g.key = r.key;
      g.txt = r.txt;
    });
  }
}

Init& Init::GetInstance() {
  // After a Reset the pointer is null again, so this same test also serves the rebuild.
  if (!instance_) instance_ = std::make_unique<Init>();
  return *instance_;
}

// Frees the records too, so changes that were not saved are lost and pointers from earlier lookups
// must not be used again.
void Init::Reset() { instance_.reset(); }

}  // namespace Korvel::Info
