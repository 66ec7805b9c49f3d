/*
 * Runs the season ranking page: the list of places, the player's own row and the season bonus
 * popup. The list clones its scene row into 50 places and asks the server for the ranking. Each
 * place listens for events carrying its own number, so answers reach rows by event name and not
 * through the list. A row holds a player between rankRefresh and rankClose, and only then does a
 * click ask for that player's details. Handlers are registered with their component as owner and
 * removed in its OnDestroy.
 */
#include "lobby/rank_list.h"

#include <charconv>
#include <cstdio>

#include "content/my_environment.h"
#include "content/rank_reward.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "ui/table.h"

#include "battle/hud_text.h"
#include "content/my_util.h"
#include "core/dev.h"
#include "core/ui_button_listenner.h"
#include "lobby/flag_info_panel.h"
#include "lobby/lobby_link.h"
#include "lobby/name_walk.h"
#include "online/online_link.h"
#include "net/event.h"

using lobby::Has;

// A string is returned as it is and None becomes empty text; other kinds use their printed form.
std::string ValueText(const engine::Value& v) {
  if (v.Is<std::string>()) return v.AsString();
  if (v.IsNone()) return "";
  return v.ToString();
}

// --- NGUIRankItem ---

NGUIRankItem::NGUIRankItem(const NGUIRankItem& other)
    : engine::Component(other), num_text(other.num_text), name_txt(other.name_txt), pvp_score_text(other.pvp_score_text),
      rank_icons(other.rank_icons), flag(other.flag) {}

void NGUIRankItem::Awake() {
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (Has(n, "num_txt")) num_text = go.GetComponent<ui::Label>();
    if (Has(n, "name_txt")) name_txt = go.GetComponent<ui::Label>();
    if (Has(n, "pvp_score_txt")) pvp_score_text = go.GetComponent<ui::Label>();
    if (Has(n, "rank_flag_icon")) flag = go.GetComponent<ui::Sprite>();
    if (lobby::Begins(n, "rank_icon_")) {
      // The number in the name picks the slot, so rank_icon_3 goes to slot 3; a number outside the
      // array is ignored.
      const int i = Korvel::Constant::MyUtil::getNum(n);
      if (i >= 0 && i < static_cast<int>(rank_icons.size())) rank_icons[static_cast<std::size_t>(i)] = lobby::Self(go);
    }
  });
}

void NGUIRankItem::init() {
  // The place comes from the object's name, so a row must be named before init is called.
  num = Korvel::Constant::MyUtil::getNum(gameObject().name());
  isinit = true;
  const net::Owner owner{this, "NGUIRankItem"};
  // The number is part of the event name: rankRefresh7 is heard by row 7 alone.
  net::Event::registerOut("rankRefresh" + std::to_string(num), owner, "rankRefresh",
                          [this](const engine::Value& id, const engine::Value& name, const engine::Value& score,
                                 const engine::Value& f) { rankRefresh(id, name, score, f); });
  net::Event::registerOut("rankClose" + std::to_string(num), owner, "rankClose", [this] { rankClose(); });
  if (num_text) num_text->text(std::to_string(num));
  // The icons from slot 1 up go off first, then ShowPlaceMark lights the one that applies; slot 0
  // is not touched.
  for (std::size_t i = 1; i < rank_icons.size(); ++i) UIButtonListenner::off(rank_icons[i]);
  ShowPlaceMark();
}

// Places 1 to 3 have an icon each and the rest share slot 4: place 2 lights slot 2, place 17
// lights slot 4.
void NGUIRankItem::ShowPlaceMark() { UIButtonListenner::on(rank_icons[num >= 1 && num <= 3 ? static_cast<std::size_t>(num) : 4]); }

void NGUIRankItem::OnEnable() {
  // Before init the place isn't known yet, so no icon is chosen.
  if (isinit) ShowPlaceMark();
}

void NGUIRankItem::OnDestroy() { net::Event::deregisterOut(this); }

void NGUIRankItem::rankRefresh(const engine::Value& id, const engine::Value& name, const engine::Value& score,
                               const engine::Value& f) {
  if (pvp_score_text) pvp_score_text->text(ValueText(score));
  // The name is typed by a player, so its markup is escaped to show as plain text.
  if (name_txt) name_txt->text(battle::EscapeMarkup(ValueText(name)));
  if (flag) flag->spriteName(NGUIFlagInfoPanel::FlagName(Korvel::Constant::MyUtil::Int8(f)));
  // From here the row counts as holding a player, which click and rankClose both test.
  shuju = true;
  uuid = ValueText(id);
}

void NGUIRankItem::rankClose() {
  // A row that holds nobody is left alone; otherwise it returns to placeholder texts and its id is
  // cleared, so clicks do nothing.
  if (!shuju) return;
  if (pvp_score_text) pvp_score_text->text("0");
  if (name_txt) name_txt->text("Player");
  if (flag) flag->spriteName(NGUIFlagInfoPanel::flag_names[0]);
  shuju = false;
  uuid.clear();
}

void NGUIRankItem::click() {
  if (!shuju || !lobby::Connected()) return;
  std::int32_t id = 0;
  auto [p, ec] = std::from_chars(uuid.data(), uuid.data() + uuid.size(), id);
  // The whole id must parse: an empty text, "42x" or a number beyond 32 bits is logged and no
  // request is sent.
  if (uuid.empty() || ec != std::errc() || p != uuid.data() + uuid.size()) {
    Dev::Log::E("NGUIRankItem: the row's player id \"" + uuid + "\" is not a decimal integer; nothing is asked");
    return;
  }
  online::Player()->baseCall("getPlayerInfo", {engine::Value(id)});
  net::Event::fireOut("juhua", {engine::Value(true)});
}

// --- NGUIRankList ---

NGUIRankList::NGUIRankList(const NGUIRankList& other)
    : engine::Component(other), item(other.item), reward_count_txt(other.reward_count_txt),
      rank_time_txt(other.rank_time_txt), my_rank_icon(other.my_rank_icon) {}

void NGUIRankList::Awake() {
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (Has(n, "txt") && lobby::Begins(n, "reward_count_txt")) reward_count_txt = go.GetComponent<ui::Label>();
    if (Has(n, "txt") && lobby::Begins(n, "rank_time_txt")) rank_time_txt = go.GetComponent<ui::Label>();
    if (n == "my_rank_icon") my_rank_icon = go.GetComponent<ui::Sprite>();
  });
  net::Event::registerOut("onGetNextTime", net::Owner{this, "NGUIRankList"}, "onGetNextTime",
                          [this](std::int32_t seconds) { onGetNextTime(seconds); });
}

void NGUIRankList::OnEnable() {
  const float now = engine::Time::time();
  // Limits requests to one per 20 seconds of opening the page: after one at 100 s, an enable at
  // 115 s asks nothing and one at 121 s does. Only the wish is noted here; LateUpdate sends it.
  if (now - time > 20.f) {
    tp = true;
    time = now;
  }
}

void NGUIRankList::LateUpdate() {
  // The rows are built once, at the first LateUpdate. The scene's row is place 1 in items[0], and
  // clones 2 to 50 go to items[1] to items[49]; the other slots stay empty.
  if (init) {
    items.assign(100, {});
    items[0] = item;
    if (item) {
      for (int i = 2; i <= 50; ++i) {
        engine::Ref<engine::GameObject> row = engine::Instantiate(item, item->transform().parent());
        char name[32];
        // The name must be set before init, which reads the place from it: rank_item_007 is place
        // 7.
        std::snprintf(name, sizeof name, "rank_item_%03d", i);
        row->name(name);
        row->transform().localPosition(engine::Vector3(0.f));
        items[static_cast<std::size_t>(i - 1)] = row;
        if (auto r = row->GetComponent<NGUIRankItem>()) r->init();
      }
      // The scene's row is initialised after the loop, so the clones are made from it before its
      // texts and icons change.
      if (auto r = item->GetComponent<NGUIRankItem>()) r->init();
      if (engine::Transform* parent = item->transform().parent())
        if (auto table = parent->gameObject().GetComponent<ui::Table>()) table->repositionNow(true);
    }
    init = false;
  }
  // The request waits, frame after frame, until there is a lobby account; tp is cleared only then,
  // so opening the page early doesn't lose it.
  if (tp && lobby::LobbyAccount()) {
    tp = false;
    online::Player()->baseCall("reqRankList");
    // An absent cached score reads as the default score, as everywhere else.
    const int tier = Korvel::Constant::MyUtil::fenji(lobby::StoredInt("pvp_score", 1000));
    if (my_rank_icon) my_rank_icon->spriteName("bg_rank_icon0" + std::to_string(tier));
    Korvel::Info::RankReward* reward = Korvel::Constant::MyEnvironment::GetInstance().getRankReward(tier);
    // A tier without a reward entry leaves the label as it was.
    if (reward_count_txt && reward) reward_count_txt->text(std::to_string(reward->battle_coin_reward));
  }
}

void NGUIRankList::OnDestroy() { net::Event::deregisterOut(this); }

void NGUIRankList::onGetNextTime(int seconds) {
  const int days = seconds / 86400;
  // Hours left after whole days: 200000 s is 2 days and 55 hours in total, so 55 - 48 = 7 and the
  // text is "2d 7h". Minutes are dropped.
  const int hours = seconds / 3600 - days * 24;
  if (rank_time_txt) rank_time_txt->text(std::to_string(days) + "d " + std::to_string(hours) + "h");
  Dev::Log::D("NGUIRankList: season ends in " + std::to_string(seconds) + " s");
}

// --- NGUIMyRankItem ---

void NGUIMyRankItem::Awake() {
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (Has(n, "num_txt")) num_txt = go.GetComponent<ui::Label>();
    if (Has(n, "name_txt")) name_txt = go.GetComponent<ui::Label>();
    if (Has(n, "pvp_score_txt")) pvp_score_txt = go.GetComponent<ui::Label>();
    if (Has(n, "rank_flag_icon")) rank_flag_icon = go.GetComponent<ui::Sprite>();
  });
  net::Event::registerOut("MyRank", net::Owner{this, "NGUIMyRankItem"}, "MyRank", [this](std::int32_t rank) { MyRank(rank); });
}

void NGUIMyRankItem::OnDestroy() { net::Event::deregisterOut(this); }

void NGUIMyRankItem::MyRank(int rank) {
  // A rank above 9999 isn't written, so the label keeps its former text.
  if (rank <= 9999 && num_txt) num_txt->text(std::to_string(rank));
}

void NGUIMyRankItem::OnEnable() {
  // Checked first because the player is dereferenced on the next line.
  if (!lobby::Connected()) return;
  net::Entity& player = *online::Player();
  if (name_txt) name_txt->text(battle::EscapeMarkup(lobby::PropertyText(player, "name")));
  const engine::Value* score = player.getProperty("pvp_score");
  // Without a score the flag is left alone too; only the name has been set by then.
  if (!score || score->IsNone()) return;
  if (pvp_score_txt) pvp_score_txt->text(ValueText(*score));
  if (rank_flag_icon)
    rank_flag_icon->spriteName(NGUIFlagInfoPanel::FlagName(lobby::PropertyInt(player, "flag")));
}

// --- NGUIRankBonusPanel ---

void NGUIRankBonusPanel::Find() {
  is_init = true;
  lobby::Walk(gameObject(), lobby::Order::ChildrenFirst, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (Has(n, "info_txt")) info_txt = go.GetComponent<ui::Label>();
    if (Has(n, "cash_txt")) cash_txt = go.GetComponent<ui::Label>();
    if (Has(n, "cash_icon")) cash_icon = go.GetComponent<ui::Sprite>();
  });
}

void NGUIRankBonusPanel::Awake() {
  // On may have run first and bound the widgets already.
  if (!is_init) Find();
}

void NGUIRankBonusPanel::On(int num, int rank) {
  if (!is_init) Find();
  // The sign of num picks the currency and its size the amount: -3 shows jinbi03 with x3, 500
  // shows yinbi03 with x500. Widening before the negation keeps the lowest int from overflowing.
  const long long amount = num <= 0 ? -static_cast<long long>(num) : num;
  if (cash_icon) cash_icon->spriteName(num <= 0 ? "jinbi03" : "yinbi03");
  if (cash_txt) cash_txt->text("x" + std::to_string(amount));
  // The rank passed in counts from 0, so 0 is shown as Rank 1.
  if (info_txt)
    info_txt->text("You got [ff5809][ Rank " + std::to_string(static_cast<long long>(rank) + 1) + " ][-] in this season.");
}
