/*
 * Fills and shows the result page of an online battle. Awake binds the widgets by name, Show takes
 * the result map, keeps it in tt and writes the texts, rank icons and progress bar, and OnEnable
 * restores the parts that depend on the page being active. Until Show has stored a result,
 * OnEnable does nothing. The mvp flag and the ship s are kept by Show for OnEnable to use.
 */
#include "lobby/online_battle_panels.h"

#include "content/my_environment.h"
#include "content/my_util.h"
#include "content/test_android.h"
#include "core/dev.h"
#include "core/ui_button_listenner.h"
#include "lobby/lobby_link.h"
#include "lobby/name_walk.h"
#include "lobby/rank_list.h"

using Korvel::Constant::MyEnvironment;
using Korvel::Constant::MyUtil;

namespace {

// A result's integer; another kind counts as 0 (logged), so the page still opens.
std::int32_t Int(const engine::ValueMap& m, std::string_view key) {
  // Accepts a 32-bit integer, or a 64-bit one that fits in 32 bits, so the narrowing can't change
  // the value; 5000000000 is logged and counts as 0.
  const engine::Value* v = m.Find(key);
  if (v) {
    if (auto i = v->Get<std::int32_t>()) return *i;
    if (auto i = v->Get<std::int64_t>(); i && *i >= INT32_MIN && *i <= INT32_MAX) return static_cast<std::int32_t>(*i);
  }
  Dev::Log::E("NGUIStatementPanel: the result's \"" + std::string(key) + "\" is " + (v ? v->ToString() : std::string("absent")) +
              ", not an integer; it counts as 0");
  return 0;
}

// Unlike Int, an absent key is not logged and gives an empty label.
std::string Text(const engine::ValueMap& m, std::string_view key) {
  const engine::Value* v = m.Find(key);
  return v ? ValueText(*v) : std::string();
}

}  // namespace

void NGUIStatementPanel::Find() {
  // The flag starts true and means the search is still due; clearing it here makes Awake search
  // only once.
  found = false;
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (lobby::Ends(n, "_txt")) {
      const std::pair<const char*, engine::Ref<ui::Label>*> labels[] = {
          {"honor0", &honor0},          {"honor1", &honor1},           {"honor_plus", &honor_plus},
          {"cash_count", &cash_count},  {"death_count", &death_count}, {"hits_count", &hits_count},
          {"kills_count", &kills_count}, {"damage_count", &damage_count}, {"pvp_count", &pvp_count},
          {"diamond_count", &diamond_count}, {"cash_mvp_txt", &cash_mvp_txt}, {"pvp_mvp_txt", &pvp_mvp_txt},
          {"diamond_mvp_txt", &diamond_mvp_txt}};
      // No part is a prefix of another, so one name fills at most one field; keep that so when
      // adding a label.
      for (const auto& [part, field] : labels)
        if (lobby::Begins(n, part)) *field = go.GetComponent<ui::Label>();
    }
    if (lobby::Has(n, "mvp_panel")) mvp_panel = lobby::Self(go);
    if (lobby::Has(n, "bottomline")) bottomline = lobby::Self(go);
    if (n == "honor_rank_0") honor_rank_0 = go.GetComponent<ui::Sprite>();
    if (n == "honor_rank_1") honor_rank_1 = go.GetComponent<ui::Sprite>();
    if (n == "winlose_logo_lose") winlose_logo_lose = lobby::Self(go);
    if (n == "winlose_logo_win") winlose_logo_win = lobby::Self(go);
    if (n == "honor_progress_1") honor_progress_1 = go.GetComponent<TweenStretch>();
    marks.Bind(go);
  });
}

void NGUIStatementPanel::Awake() {
  if (found) Find();
  environment = &MyEnvironment::GetInstance();
}

void NGUIStatementPanel::Logos() const {
  // A malformed or absent "win" reads as 0 and so shows the lost logo.
  const bool won = tt && Int(*tt, "win") > 0;
  lobby::SetActive(winlose_logo_win, won);
  lobby::SetActive(winlose_logo_lose, !won);
}

void NGUIStatementPanel::Show(const engine::ValueMap& result) {
  // Show may run before Awake, so it fetches the environment itself if needed.
  if (!environment) environment = &MyEnvironment::GetInstance();
  MyEnvironment& env = *environment;
  // Stored before Logos is called, since Logos reads the outcome from tt.
  tt = result;
  net::Entity* account = lobby::LobbyAccount();
  // The connected account's score comes first; the environment's is used when there is no account.
  const std::int32_t a = account ? lobby::PropertyInt(*account, "pvp_score") : env.PvpScore();
  mvp = Int(result, "mvp") == 1;
  const auto band = MyUtil::jisuan(a);
  const int t = MyUtil::fenji(a);
  if (honor_rank_0) honor_rank_0->spriteName("bg_rank_icon0" + std::to_string(t));
  // The right-hand icon is that of the next tier up: tier 2 shows icons 02 and 03.
  if (honor_rank_1) honor_rank_1->spriteName("bg_rank_icon0" + std::to_string(t + 1));
  Logos();
  if (diamond_count) diamond_count->text("0");
  const std::int32_t score = Int(result, "pvp_score");
  if (mvp) {
    if (diamond_mvp_txt) diamond_mvp_txt->text("+3");
    if (cash_mvp_txt) cash_mvp_txt->text("+200");
    if (pvp_mvp_txt) pvp_mvp_txt->text("+5");
    // The result's totals include the MVP bonus, which is shown apart: a score of 30 reads 25 and
    // +5, a cash of 700 reads 500 and +200. The subtraction is done in long long so that a very
    // low value can't overflow. The bonus texts above must match these numbers.
    if (pvp_count) pvp_count->text(std::to_string(static_cast<long long>(score) - 5));
    if (cash_count) cash_count->text(std::to_string(static_cast<long long>(Int(result, "cash")) - 200));
  } else {
    UIButtonListenner::off(mvp_panel);
    // Read as integers: a malformed score or silver shows 0, as it counts.
    if (pvp_count) pvp_count->text(std::to_string(score));
    if (cash_count) cash_count->text(std::to_string(Int(result, "cash")));
  }
  if (damage_count) damage_count->text(Text(result, "damage"));
  if (kills_count) kills_count->text(Text(result, "kills"));
  if (hits_count) hits_count->text(Text(result, "hit_time"));
  if (death_count) death_count->text(Text(result, "death"));
  if (honor0) honor0->text(std::to_string(band[0]));
  if (honor1) honor1->text(std::to_string(band[1]));
  if (honor_plus) honor_plus->text(std::to_string(score));
  s = env.getShip();
  if (s) {
    // Cleared first, so a class mark lit for an earlier ship doesn't stay on.
    for (const auto* icon : {&marks.ship_type_ca, &marks.ship_type_bb, &marks.ship_type_dd}) UIButtonListenner::off(*icon);
    marks.ShowClass(s->type, false);
    marks.ShowLevel(s->level, true);
    if (marks.ship_name) marks.ship_name->text(s->name);
  }
  if (honor_progress_1) {
    const float span = static_cast<float>(band[1] - band[0]);
    const float y = honor_progress_1->to.y;
    // The account score a is taken as already including this battle's score, so the bar runs from
    // the old place to the new one. In a band of 1000 to 1200 with a = 1100 and score = 25, it
    // goes from 75 / 200 = 0.375 to 100 / 200 = 0.5. Only x moves; y is kept.
    honor_progress_1->from = engine::Vector2(static_cast<float>(a - band[0] - score) / span, y);
    honor_progress_1->to = engine::Vector2(static_cast<float>(a - band[0]) / span, y);
    honor_progress_1->duration = 0.5f;
    honor_progress_1->delay = 0.5f;
    // Rewound after the new ends are set, so a page shown again plays its bar from the start.
    honor_progress_1->ResetToBeginning();
    honor_progress_1->PlayForward();
  }
}

void NGUIStatementPanel::OnEnable() {
  if (!tt) return;
  testAndroid::showFeatureview();
  // Show only switches this panel off, for a result without MVP; switching it on happens here.
  if (mvp) UIButtonListenner::on(mvp_panel);
  if (s) {
    marks.ShowClass(s->type, false);
    marks.ShowLevel(s->level, false);
  }
  Logos();
  if (environment) lobby::SetActive(bottomline, environment->AddFree());
}

// Also runs after an enable that returned early, so the hide call can come without a show before
// it.
void NGUIStatementPanel::OnDisable() { testAndroid::hideFeatureview(); }

void NGUIStatementPanel::OnDestroy() { testAndroid::hideFeatureview(); }
