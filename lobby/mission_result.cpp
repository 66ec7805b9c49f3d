/*
 * Records and presents the outcome of a mission, and fills the battle HUD's mission panel. The
 * result reaches setInfo first, which looks up the mission, writes a win into it and counts the
 * stars; OnEnable then picks the win or lose view, Update plays the star bursts one after another,
 * and nextBattle sends the menu onwards. These steps share info, star and the burst position p, so
 * the result has to be set before the page is shown. NGUIMissionInfo works apart from this and
 * fills itself once from the current mission.
 */
#include "lobby/mission_result.h"

#include "content/my_environment.h"
#include "content/my_util.h"
#include "content/task_info.h"
#include "content/test_android.h"
#include "core/dev.h"
#include "core/ui_button_listenner.h"
#include "engine/time.h"
#include "lobby/main_button.h"
#include "lobby/name_walk.h"
#include "ui/tweens.h"

using Korvel::Constant::MyEnvironment;
using lobby::Has;

// Copies only the references assigned in the scene. The rest takes its defaults, so a clone has no
// result, starts at 0 stars and, with isinit true, binds its own widgets instead of pointing at
// those of the original.
NGUIAlonePanel::NGUIAlonePanel(const NGUIAlonePanel& other)
    : engine::Component(other), txt(other.txt), zhaxingxing(other.zhaxingxing) {}

bool NGUIAlonePanel::getBool(const engine::Value* value) {
  if (value && value->Is<bool>()) return value->AsBool();
  Dev::Log::E("NGUIAlonePanel: a result value is " + (value ? value->ToString() : std::string("absent")) +
              ", not a boolean; it counts as false");
  return false;
}

// Without a result this is false and nothing is logged; a result lacking "1" is logged by getBool
// and counts as lost.
bool NGUIAlonePanel::Won() const { return info && getBool(info->Find("1")); }

// Unlike getBool, this is silent: a task outcome that is absent or not a boolean simply counts as
// not achieved.
bool NGUIAlonePanel::Task(const char* key) const {
  const engine::Value* v = info ? info->Find(key) : nullptr;
  return v && v->Is<bool>() && v->AsBool();
}

// isinit is true while the binding is still to be done. It is called from setInfo and not from
// Awake, because the result arrives while the page is hidden.
void NGUIAlonePanel::Bind() {
  isinit = false;
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    const std::pair<const char*, engine::Ref<engine::GameObject>*> objects[] = {
        {"level_star1_on", &level_star1_on},       {"level_star2_on", &level_star2_on},
        {"level_star3_on", &level_star3_on},       {"winlose_logo_lose", &winlose_logo_lose},
        {"winlose_logo_win", &winlose_logo_win},   {"bottomline", &bottomline}};
    for (const auto& [part, field] : objects)
      if (Has(n, part)) *field = lobby::Self(go);
    const std::pair<const char*, engine::Ref<ui::Label>*> labels[] = {
        {"diiamond_count_txt", &diiamond_count_txt}, {"cash_count_txt", &cash_count_txt}, {"level_name", &level_name},
        {"task1_txt", &task1_txt}, {"task2_txt", &task2_txt}, {"task3_txt", &task3_txt}};
    for (const auto& [part, field] : labels)
      if (Has(n, part)) *field = go.GetComponent<ui::Label>();
  });
}

void NGUIAlonePanel::setInfo(const engine::ValueMap& result) {
  if (isinit) Bind();
  environment = &MyEnvironment::GetInstance();
  MyEnvironment& env = *environment;
  info = result;
  level = env.getLevel();
  if (!level) {
    Dev::Log::E("NGUIAlonePanel: there is no mission " + std::to_string(env.Level()));
    return;
  }
  ts1 = env.getTask(level->task_1);
  ts2 = env.getTask(level->task_2);
  ts3 = env.getTask(level->task_3);
  const std::pair<Korvel::Info::TaskInfo*, engine::Ref<ui::Label>*> tasks[] = {{ts1, &task1_txt}, {ts2, &task2_txt}, {ts3, &task3_txt}};
  for (const auto& [task, label] : tasks)
    if (task && *label) (*label)->text(task->description);
  if (level_name) level_name->text(level->name);
  // These zeros remain after a loss or a replay; only the first win replaces them.
  if (cash_count_txt) cash_count_txt->text("0");
  if (diiamond_count_txt) diiamond_count_txt->text("0");
  // A loss ends here, so it neither changes nor saves the mission's record.
  if (!Won()) return;
  star += 1;
  zha = true;
  // The bursts start transparent; Update reveals them in turn.
  for (auto& s : zhaxingxing)
    if (s) s->alpha(0.f);
  // Rewards belong to the first win only. complete is tested before LevelComplete() is called,
  // while it still tells whether the mission had been won earlier.
  if (level->complete != 1) {
    env.LevelComplete();
    if (cash_count_txt) cash_count_txt->text(std::to_string(level->cash));
    if (diiamond_count_txt) diiamond_count_txt->text("1");
  }
  // Flags are only ever set here, so a weaker replay keeps those earned before. Winning with task
  // 3 but not task 2 sets star_1 and star_3 and, counting from 0, makes star 2.
  level->star_1 = 1;
  if (Task("2")) {
    level->star_2 = 1;
    star += 1;
  }
  if (Task("3")) {
    level->star_3 = 1;
    star += 1;
  }
  // Keeps the best count: a replay worth 1 star leaves a stored 3 as it is.
  if (star > level->stars) level->stars = star;
  level->save();
}

void NGUIAlonePanel::OnEnable() {
  // Enabled before any result was handed over, the page has nothing to show.
  if (!info) return;
  testAndroid::showFeatureview();
  if (!environment) environment = &MyEnvironment::GetInstance();
  lobby::SetActive(bottomline, environment->AddFree());
  if (!Won()) {
    if (txt) txt->text("RESTART");
    UIButtonListenner::on(winlose_logo_lose);
    return;
  }
  UIButtonListenner::on(winlose_logo_win);
  if (txt) txt->text("NEXT BATTLE");
  lobby::SetActive(level_star1_on, true);
  if (Task("2")) lobby::SetActive(level_star2_on, true);
  if (Task("3")) lobby::SetActive(level_star3_on, true);
}

// Undoes the showFeatureview() of OnEnable, and may also run when that was skipped for lack of a
// result.
void NGUIAlonePanel::OnDisable() { testAndroid::hideFeatureview(); }

void NGUIAlonePanel::OnDestroy() { testAndroid::hideFeatureview(); }

// Plays one burst each time more than half a second has built up. With star at 2 and p at 0, the
// first two bursts play, p reaches 2 and zha ends the sequence.
void NGUIAlonePanel::Update() {
  if (!zha || !info) return;
  time += engine::Time::deltaTime();
  if (time <= 0.5f) return;
  time = 0.f;
  // A missing burst is passed over but still takes its turn, so p always reaches star.
  if (p < static_cast<int>(zhaxingxing.size()) && zhaxingxing[static_cast<std::size_t>(p)]) {
    auto& burst = zhaxingxing[static_cast<std::size_t>(p)];
    burst->alpha(1.f);
    if (auto tween = burst->GetComponent<ui::TweenScale>()) {
      tween->ResetToBeginning();
      // Shorter than the half second between bursts, so one has finished growing before the next
      // begins.
      tween->duration = 0.25f;
      tween->enabled(true);
    }
  }
  ++p;
  if (p >= star) zha = false;
}

void NGUIAlonePanel::nextBattle() {
  engine::Ref<MainButton> menu = MainButton::instance;
  if (!menu || !environment) return;
  MyEnvironment& env = *environment;
  // After a win the level moves on by one before the battle starts, and past the last mission the
  // main page opens instead. After a loss the level is unchanged, so Playing repeats the mission.
  if (Won()) {
    if (env.Level() == MyEnvironment::kLastLevel) {
      menu->Change(MainUIStatus::MainPage);
      return;
    }
    env.Level(env.Level() + 1);
  }
  menu->Change(MainUIStatus::Playing);
}

void NGUIMissionInfo::OnEnable() {
  if (enabled_once_) return;
  // Set before the mission lookup, so the panel is filled at its first enable or not at all.
  enabled_once_ = true;
  lobby::Walk(gameObject(), lobby::Order::PreOrder, [this](engine::GameObject& go) {
    const std::string& n = go.name();
    if (lobby::Ends(n, "_txt")) {
      if (lobby::Begins(n, "level_num_txt")) level_num_txt = go.GetComponent<ui::Label>();
      if (lobby::Begins(n, "level_info_txt")) level_info_txt = go.GetComponent<ui::Label>();
      if (lobby::Begins(n, "match_5_name_txt")) match_5_name_txt = go.GetComponent<ui::Label>();
    }
    if (n == "ship_icon") ship_icon = go.GetComponent<ui::Sprite>();
    // Every object, the panel included, is offered to the marks except the one named "ship_name".
    if (n != "ship_name") marks.Bind(go);
  });
  MyEnvironment& env = MyEnvironment::GetInstance();
  Korvel::Info::LevelInfo* m = env.getLevel();
  if (!m) return;
  if (level_info_txt) level_info_txt->text(m->level_info);
  if (level_num_txt) level_num_txt->text(m->name);
  if (m->ship.empty()) {
    Korvel::Info::ShipInfo* s = env.getShip();
    if (!s) return;
    marks.HideClassesBut(s->type);
    marks.HideLevelsBut(s->level);
    if (match_5_name_txt) match_5_name_txt->text(s->name);
    if (ship_icon) ship_icon->spriteName(s->icon);
  } else {
    Korvel::Info::ShipAlone* a = env.getAloneShip(m->ship);
    // The mission's name and briefing are already set by now; only the ship's part stays unfilled.
    if (!a) {
      Dev::Log::E("NGUIMissionInfo: the mission ship \"" + m->ship + "\" is unknown");
      return;
    }
    marks.HideClassesBut(a->type);
    // The level marks come from the fleet ship whose number is in the mission ship's icon name. If
    // there is none, they stay as they are.
    if (Korvel::Info::ShipInfo* fleet = env.getShip(Korvel::Constant::MyUtil::getNum(a->icon))) marks.HideLevelsBut(fleet->level);
    if (match_5_name_txt) match_5_name_txt->text(a->name);
    if (ship_icon) ship_icon->spriteName(a->icon);
  }
}
