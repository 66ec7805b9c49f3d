/*
 * Fills a statistics record and draws it on a panel of labels, sprites and a progress bar. The
 * player's own panel reloads the record on each enable, from the account, else from the store,
 * else from the defaults; the other player's panel takes it from a server event. Both end in the
 * shared Display, which uses the widget references that Awake collected by name. The ten integers
 * travel by index, the same loop pairing a key with its member for account, store and reply.
 */
#include "lobby/stats_panels.h"

#include <cmath>
#include <optional>

#include "battle/hud_text.h"
#include "content/my_environment.h"
#include "content/my_util.h"
#include "content/rank_reward.h"
#include "core/dev.h"
#include "core/file_utils.h"
#include "lobby/flag_info_panel.h"
#include "lobby/lobby_link.h"
#include "lobby/main_button.h"
#include "lobby/name_walk.h"
#include "online/online_link.h"
#include "net/event.h"

using Korvel::Constant::MyEnvironment;
using Korvel::Constant::MyUtil;
using lobby::Begins;
using lobby::Has;

namespace {

// The order must match the member list in IntField, since an index stands for both. Position 5,
// pvp_score, is also relied on when the stored record is read, and the loops run over exactly ten
// entries.
constexpr const char* kInts[] = {"season", "win_season", "death",    "max_damage", "mvp_time",
                                 "pvp_score", "kills",   "hit_time", "shoot_time", "damage"};

// Returns a pointer into s, so one loop can read or write the members. The index is not checked
// and must be 0 to 9.
std::int32_t* IntField(OnlineStats& s, int i) {
  std::int32_t* fields[] = {&s.season, &s.win_season, &s.death,    &s.max_damage, &s.mvp_time,
                            &s.pvp_score, &s.kills,   &s.hit_time, &s.shoot_time, &s.damage};
  return fields[i];
}

// An integer of a reply: an absent key or a value of another kind reads as 0, logged once per key.
std::int32_t ReplyInt(const engine::ValueMap& m, const char* key) {
  const engine::Value* v = m.Find(key);
  if (v) {
    if (auto i = v->Get<std::int32_t>()) return *i;
    // A 64-bit value is taken only when it fits: 3000000000 falls through to the log and reads as
    // 0 instead of wrapping to a negative number.
    if (auto i = v->Get<std::int64_t>(); i && *i >= INT32_MIN && *i <= INT32_MAX) return static_cast<std::int32_t>(*i);
  }
  Dev::Log::E(std::string("NGUIOthersInfoPanel: the reply's \"") + key + "\" is " + (v ? v->ToString() : "absent") +
              "; it reads as 0");
  return 0;
}

// Unlike ReplyInt, an absent or non-text value gives an empty string without a log entry.
std::string ReplyText(const engine::ValueMap& m, const char* key) {
  const engine::Value* v = m.Find(key);
  return v && v->Is<std::string>() ? v->AsString() : std::string();
}

}  // namespace

void OnlineStats::Quotients() {
  // The conversion to float comes before the multiplication, so a large hit count cannot overflow
  // the integer. 45 hits of 60 shots give 75; no shots give 0 instead of a division by zero.
  accuracy = shoot_time == 0 ? 0.f : static_cast<float>(hit_time) * 100.f / static_cast<float>(shoot_time);
  average_damage = season == 0 ? 0.f : static_cast<float>(damage) / static_cast<float>(season);
  average_kill = season == 0 ? 0.f : static_cast<float>(kills) / static_cast<float>(season);
}

std::string OnlineStats::ShipPicture(const std::string& key) {
  // The number stays 1 both for an unknown key and when there is no menu to look it up in, but
  // only the unknown key is logged. A 7 gives "ship07", a 12 gives "ship12".
  int n = 1;
  MainButton* menu = MainButton::instance.get();
  if (menu) {
    auto it = menu->chuans.find(key);
    if (it != menu->chuans.end()) {
      n = it->second;
    } else {
      Dev::Log::E("stats: \"" + key + "\" is not a ship key; the picture of ship 1 shows");
    }
  }
  return (n < 10 ? "ship0" : "ship") + std::to_string(n);
}

// --- NGUIStatsPanel ---

void NGUIStatsPanel::Awake() {
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    const bool txt = Has(n, "txt");
    auto label = [&go] { return go.GetComponent<ui::Label>(); };
    // The prefix test keeps similar names apart: "win_season_txt" contains "season_txt" but does
    // not begin with it. A widget that is not found leaves its reference empty, which Display
    // tolerates.
    if (txt && Begins(n, "season_txt")) season_txt = label();
    if (txt && Begins(n, "win_season")) win_season_txt = label();
    if (txt && Begins(n, "average_kill_txt")) average_kill_txt = label();
    if (txt && Begins(n, "max_damage")) max_damage_txt = label();
    if (txt && Begins(n, "mvp_time")) mvp_time_txt = label();
    if (txt && Begins(n, "pvp_score")) pvp_score_txt = label();
    if (txt && Begins(n, "average_damage")) average_damage_txt = label();
    if (txt && Begins(n, "kills")) kills_txt = label();
    if (txt && Begins(n, "accuracy")) accuracy_txt = label();
    if (txt && Begins(n, "name")) name_txt = label();
    if (txt && Begins(n, "badge_txt")) badge_txt = label();
    if (n == "badge_icon") badge_icon = go.GetComponent<ui::Sprite>();
    if (n == "honor_rank_0") honor_rank_0 = go.GetComponent<ui::Sprite>();
    if (n == "honor_rank_1") honor_rank_1 = go.GetComponent<ui::Sprite>();
    if (Has(n, "ship_icon")) ship_icon = go.GetComponent<ui::Sprite>();
    if (Has(n, "flag_icon")) flag_icon = go.GetComponent<ui::Sprite>();
    if (n == "honor_progress_1") honor_progress_1 = go.GetComponent<ui::Stretch>();
  });
}

// Integers use the other overload; passing them through float would round values above 16777216.
std::string NGUIStatsPanel::ToString(float v) { return std::to_string(static_cast<long long>(std::floor(v))); }

// Draws the record as it stands and computes no quotients, so callers must have filled those in
// first. The name is escaped because a label would otherwise apply markup contained in it.
void NGUIStatsPanel::Display(int flag) {
  const OnlineStats& s = stats;
  auto set = [](const engine::Ref<ui::Label>& l, const std::string& t) {
    if (l) l->text(t);
  };
  set(name_txt, battle::EscapeMarkup(s.name));
  set(season_txt, ToString(s.season));
  set(win_season_txt, ToString(s.win_season));
  set(kills_txt, ToString(s.kills));
  set(max_damage_txt, ToString(s.max_damage));
  set(mvp_time_txt, ToString(s.mvp_time));
  set(average_kill_txt, ToString(s.average_kill));
  set(average_damage_txt, ToString(s.average_damage));
  if (flag_icon) flag_icon->spriteName(NGUIFlagInfoPanel::FlagName(flag));
  if (ship_icon) ship_icon->spriteName(s.last_ship.empty() ? "ship01" : s.last_ship);
  // The label shows the score over the band's upper bound, and the bar shows how far the score
  // lies between the two bounds. For bounds of 2000 and 3000 a score of 2500 would fill half the
  // bar.
  const auto band = MyUtil::jisuan(s.pvp_score);
  const int tier = MyUtil::fenji(s.pvp_score);
  set(pvp_score_txt, std::to_string(s.pvp_score) + "/" + std::to_string(band[1]));
  // The first badge is that of the present tier and honor_rank_1 that of the next: a score of 1000
  // is tier 3, giving "bg_rank_icon03" and "bg_rank_icon04".
  const std::string badge = "bg_rank_icon0" + std::to_string(tier);
  if (honor_rank_0) honor_rank_0->spriteName(badge);
  if (badge_icon) badge_icon->spriteName(badge);
  if (honor_rank_1) honor_rank_1->spriteName("bg_rank_icon0" + std::to_string(tier + 1));
  // A tier without a reward entry leaves the badge text as it was.
  if (Korvel::Info::RankReward* r = MyEnvironment::GetInstance().getRankReward(tier)) set(badge_txt, r->rank_name);
  if (honor_progress_1)
    honor_progress_1->relativeSize.x =
        static_cast<float>(s.pvp_score - band[0]) / static_cast<float>(band[1] - band[0]);
  set(accuracy_txt, ToString(s.accuracy) + "%");
}

// --- NGUIInfoPanel ---

void NGUIInfoPanel::OnEnable() {
  FileUtils& file = FileUtils::getInstance();
  if (net::Entity* account = lobby::LobbyAccount()) {
    for (int i = 0; i < 10; ++i) *IntField(stats, i) = lobby::PropertyInt(*account, kInts[i]);
    stats.name = lobby::PropertyText(*account, "name");
    stats.last_ship = OnlineStats::ShipPicture(lobby::PropertyText(*account, "last_ship"));
    stats.Quotients();
    // Saves the fresh record for later showings without an account. The name and the ship are not
    // stored here.
    for (int i = 0; i < 10; ++i) file.WriteFile(kInts[i], std::to_string(*IntField(stats, i)));
    file.WriteFile("accuracy", FileUtils::FormatFloat(stats.accuracy));
    file.WriteFile("average_damage", FileUtils::FormatFloat(stats.average_damage));
    file.WriteFile("average_kill", FileUtils::FormatFloat(stats.average_kill));
  } else if (file.ReadFile("season")) {
    // Reached when "season" is stored, which serves as the mark of a saved record. A missing score
    // falls back to 1000 like the member's default, the other integers to 0.
    for (int i = 0; i < 10; ++i) *IntField(stats, i) = lobby::StoredInt(kInts[i], i == 5 ? 1000 : 0);
    stats.accuracy = lobby::StoredFloat("accuracy", 0.f);
    stats.average_damage = lobby::StoredFloat("average_damage", 0.f);
    stats.average_kill = lobby::StoredFloat("average_kill", 0.f);
  } else {
    // Resetting the record would also wipe the name and the ship, so both are carried across.
    const std::string name = stats.name, ship = stats.last_ship;
    stats = OnlineStats{};
    stats.name = name;
    stats.last_ship = ship;
  }
  Display(MyEnvironment::GetInstance().Flag());
}

// --- NGUIOthersInfoPanel ---

void NGUIOthersInfoPanel::Awake() {
  // The base collects the labels first, so that a reply arriving after registration has something
  // to draw on.
  NGUIStatsPanel::Awake();
  net::Event::registerOut("OthersInfo", net::Owner{this, "NGUIOthersInfoPanel"}, "OthersInfo",
                          [this](const engine::ValueMap& infos) { OthersInfo(infos); });
}

// The handler holds a bare this, so it must be removed before the panel is gone.
void NGUIOthersInfoPanel::OnDestroy() { net::Event::deregisterOut(this); }

void NGUIOthersInfoPanel::OnEnable() { Display(flag); }

void NGUIOthersInfoPanel::OthersInfo(const engine::ValueMap& infos) {
  tt = infos;
  for (int i = 0; i < 10; ++i) *IntField(stats, i) = ReplyInt(infos, kInts[i]);
  const engine::Value* f = infos.Find("flag");
  flag = f ? MyUtil::Int8(*f) : 0;
  stats.name = ReplyText(infos, "name");
  stats.last_ship = OnlineStats::ShipPicture(ReplyText(infos, "last_ship"));
  stats.Quotients();
  // The handler stays registered while the panel is hidden. A reply arriving then is only stored,
  // and the next OnEnable draws it.
  if (gameObject().activeInHierarchy()) Display(flag);
}
