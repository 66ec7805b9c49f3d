/*
 * Drives the menu as a state machine: now is the open page, last the one just left, and stack
 * holds the pages that back returns to. Change(u) and back update these three; the Change without
 * arguments then undoes the left page, and ApplyState shows the new one while CloseOther hides the
 * rest. LateUpdate spends the first second on the start sequence, which picks the first page from
 * the scene's parameters, and afterwards checks bonuses, offers, spinning and Escape. The low tier
 * skips all this and handles just the quit panel and Escape.
 */
#include "lobby/main_button.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "battle/drag_and_press.h"
#include "battle/ngui_helpers.h"
#include "content/my_environment.h"
#include "content/scene_manager.h"
#include "content/test_android.h"
#include "core/audio_manager.h"
#include "core/dev.h"
#include "core/file_utils.h"
#include "core/flurry_logger.h"
#include "core/singleton.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "lobby/camera_effect.h"
#include "lobby/flag_info_panel.h"
#include "lobby/hangar_camera.h"
#include "lobby/lobby_link.h"
#include "lobby/mission_result.h"
#include "lobby/name_walk.h"
#include "lobby/offers.h"
#include "lobby/online_battle_panels.h"
#include "lobby/rank_list.h"
#include "lobby/title_bar.h"
#include "lobby/ui_table.h"
#include "net/event.h"
#include "online/online_link.h"
#include "ui/event_listener.h"

using Korvel::Constant::MyEnvironment;
using lobby::Shown;

engine::Ref<MainButton> MainButton::instance;

namespace {

const engine::StaticResetter kReset("MainButton.instance", [] { MainButton::instance = nullptr; });

FlurryLogger& Flurry() { return Zb::Qn::Singleton<FlurryLogger>::Instance(); }

engine::Ref<AudioManager> Audio() { return Zb::Qn::SingletonScript<AudioManager>::Instance(); }

// A battle result's boolean; another kind counts as false (logged), so its page still opens.
bool ResultBool(const engine::ValueMap& result, std::string_view key) {
  const engine::Value* v = result.Find(key);
  if (v && v->Is<bool>()) return v->AsBool();
  Dev::Log::E("MainButton: the result's \"" + std::string(key) + "\" is " + (v ? v->ToString() : std::string("absent")) +
              ", not a boolean; it counts as false");
  return false;
}

// A result's integer; another kind counts as 0 (logged).
std::int32_t ResultInt(const engine::ValueMap& result, std::string_view key) {
  const engine::Value* v = result.Find(key);
  if (v) {
    if (auto i = v->Get<std::int32_t>()) return *i;
    if (auto i = v->Get<std::int64_t>(); i && *i >= INT32_MIN && *i <= INT32_MAX) return static_cast<std::int32_t>(*i);
  }
  Dev::Log::E("MainButton: the result's \"" + std::string(key) + "\" is " + (v ? v->ToString() : std::string("absent")) +
              ", not an integer; it counts as 0");
  return 0;
}

}  // namespace

// Takes over the references set in the scene and leaves out the running state: now, last, stack,
// ship_token_ and duplicate_ are not in the list, so a copy does not inherit another menu's page
// history or its subscription.
MainButton::MainButton(const MainButton& other)
    : UIButtonListenner(other),
      juhua(other.juhua),
      video_reward_panel(other.video_reward_panel),
      pvp_unlock_panel(other.pvp_unlock_panel),
      quit_panel(other.quit_panel),
      loading_panel(other.loading_panel),
      main_panel(other.main_panel),
      daily_panel(other.daily_panel),
      shop_1_panel(other.shop_1_panel),
      shop_2_panel(other.shop_2_panel),
      settings_panel(other.settings_panel),
      upgrade_panel(other.upgrade_panel),
      statement_panel(other.statement_panel),
      limited_panel(other.limited_panel),
      slot_panel(other.slot_panel),
      recharge_1_panel(other.recharge_1_panel),
      recharge_2_panel(other.recharge_2_panel),
      info_panel(other.info_panel),
      rank_panel(other.rank_panel),
      others_info_panel(other.others_info_panel),
      rank_dialog_1(other.rank_dialog_1),
      rank_dialog_2(other.rank_dialog_2),
      register_panel(other.register_panel),
      level_panel(other.level_panel),
      rank_bonus_panel(other.rank_bonus_panel),
      alone_panel(other.alone_panel),
      level_choose_panel(other.level_choose_panel),
      ship_info_panel(other.ship_info_panel),
      resource(other.resource),
      cm(other.cm),
      ship_list_all(other.ship_list_all),
      ship_list_ca(other.ship_list_ca),
      ship_list_dd(other.ship_list_dd),
      ship_list_bb(other.ship_list_bb),
      level_ship_list(other.level_ship_list),
      button(other.button),
      pop_text(other.pop_text),
      list_bu(other.list_bu),
      list_all_bu(other.list_all_bu),
      arrow(other.arrow),
      cc(other.cc),
      cm2(other.cm2) {}

// --- Creation ---------------------------------------------------------------------------------

void MainButton::Awake() {
  // A second menu gives way to a living first one. It leaves before registering anything, and
  // duplicate_ tells OnDestroy that there is nothing to undo. An instance that is already being
  // destroyed does not count, so the menu of a newly loaded scene can take its place.
  if (instance && instance.get() != this && !instance->destroying()) {
    duplicate_ = true;
    engine::Destroy(this);
    return;
  }
  instance = engine::Ref<MainButton>(this);
  UIButtonListenner::Awake();
  testAndroid::isVideoReady();
  environment = &MyEnvironment::GetInstance();
  low = !environment->getHigh();
  // The low tier stops here: it registers no events and no ship callback, and LateUpdate sends it
  // to LowUpdate.
  if (low) {
    off(quit_panel);
    testAndroid::showAds();
    return;
  }
  init();
  const net::Owner owner{this, "MainButton"};
  net::Event::registerOut("OnVideoReward", owner, "OnVideoReward", [this](int type) { OnVideoReward(type); });
  // The list arrives as untyped values; a value that is not a string is logged and dropped, and
  // the rest of the list still reaches refresh.
  net::Event::registerOut("refreshShipList", owner, "refresh", [this](const engine::ValueList& list) {
    std::vector<std::string> keys;
    for (const engine::Value& v : list) {
      if (v.Is<std::string>())
        keys.push_back(v.AsString());
      else
        Dev::Log::E("MainButton.refresh: a ship key of the list is " + v.ToString() + "; it is skipped");
    }
    refresh(keys);
  });
  net::Event::registerOut("PopText", owner, "PopText", [this](const std::string& s) { PopText(s); });
  net::Event::registerOut("add_ship", owner, "add_ship", [this](const std::string& key) { add_ship(key); });
  net::Event::registerOut("onBuySlot", owner, "onBuySlot", [this] { onBuySlot(); });
  net::Event::registerOut("OthersInfo", owner, "OthersInfo", [this](const engine::ValueMap& m) { OthersInfo(m); });
  net::Event::registerOut("onRegister", owner, "onRegister", [this] { onRegister(); });
  if (statement_panel) state = statement_panel->GetComponent<NGUIStatementPanel>();
  // The touch controls under the menu take presses and drags that do nothing here.
  for (auto& marked : GetComponentsInChildren<DragAndPress>(true)) {
    auto listener = ui::EventListener::Get(marked->gameObject());
    if (marked->press) listener->onPress += [](engine::GameObject&, bool) {};
    if (marked->drag) listener->onDrag += [](engine::GameObject&, engine::Vector2) {};
  }
  // The callback below reports later changes, so the current ship is applied once by hand.
  ShipChange(environment->Ship());
  engine::Ref<MainButton> self(this);
  // The token is kept because OnDestroy needs it to remove this callback from the environment. The
  // captured reference is tested before use, in case the call comes after the menu is gone.
  ship_token_.value = environment->onshipchange.add([self](int n) {
    if (self) self->ShipChange(n);
  });
  if (register_panel) flag_info_panel = register_panel->GetComponent<NGUIFlagInfoPanel>();
  stack.clear();
  // With an account the server's list is used directly. Without one the stored comma-separated
  // list stands in, or the first ship name when nothing is stored.
  if (net::Entity* account = lobby::LobbyAccount()) {
    refresh(lobby::AccountShipKeys(*account));
  } else {
    const std::optional<std::string> stored = FileUtils::getInstance().ReadFile("ship_list");
    const std::string text = stored ? *stored : ship_names[0];
    engine::ValueList keys;
    std::size_t start = 0;
    // Splits at commas and skips empty pieces: "a,,b" gives "a" and "b". The <= lets the last
    // piece end at the text's end, after which start is one past the size and the loop stops; an
    // empty text gives an empty list.
    while (start <= text.size()) {
      std::size_t end = text.find(',', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) keys.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
    // Takes the event route to refresh, so it has to come after the "refreshShipList" registration
    // above.
    net::Event::fireOut("refreshShipList", {engine::Value(std::move(keys))});
  }
  if (resource) on(engine::Ref<engine::GameObject>(&resource->gameObject()));
}

void MainButton::OnDestroy() {
  // A duplicate registered nothing, and its ship_token_ was never assigned, so it must not remove
  // a callback.
  if (duplicate_) return;
  if (environment) environment->onshipchange.remove(ship_token_.value);
  net::Event::deregisterOut(this);
}

// --- State machine ----------------------------------------------------------------------------

void MainButton::Change(MainUIStatus u) {
  // Opening the page that is already open changes nothing, so neither the history nor onChange
  // sees it.
  if (u == now) return;
  // These two states are passed through and never become a target of back. Leaving pvp_unlock
  // returns to the page beneath it.
  if (now != MainUIStatus::pvp_unlock && now != MainUIStatus::Start) stack.push_back(now);
  last = now;
  now = u;
  // Removing the new page from the history keeps a page from standing there twice, so back cannot
  // go round in circles. With the stack at MainPage, Shop_1 and now at Shop_2, opening MainPage
  // pushes Shop_2 and removes MainPage, which leaves Shop_1, Shop_2.
  if (auto it = std::find(stack.begin(), stack.end(), u); it != stack.end()) stack.erase(it);
  Change();
}

void MainButton::back() {
  // One press undoes one thing, the topmost first: an ad, then the panorama, then the page. While
  // the loading panel shows, the press is swallowed.
  if (testAndroid::isAdsShowing()) {
    testAndroid::hideAds();
    return;
  }
  if (Shown(loading_panel)) return;
  if (quanjing) {
    quanjing = false;
    net::Event::fireOut("move");
    return;
  }
  // With no history left, back opens the quit dialog. That Change pushes the current page, so the
  // next back closes the dialog and returns there.
  if (stack.empty()) {
    Change(MainUIStatus::quit);
    return;
  }
  if (last == MainUIStatus::Upgrade && cm2) cm2->move();
  // The page being left is not pushed, so repeated backs walk down the history until it is empty.
  last = now;
  now = stack.back();
  stack.pop_back();
  Change();
}

void MainButton::lowBack() {
  if (testAndroid::isAdsShowing()) {
    testAndroid::hideAds();
    return;
  }
  if (Shown(quit_panel))
    off(quit_panel);
  else
    on(quit_panel);
}

void MainButton::on(engine::Ref<engine::GameObject> g) {
  if (!g) return;
  UIButtonListenner::on(g);
  // Showing the main page also refills its ship list, chosen by the name of the list_bu button's
  // object.
  if (g == main_panel && list_bu) ShowList(list_bu->gameObject().name());
}

void MainButton::Change() {
  const MainUIStatus from = last;
  // What the ship shop changed is undone before ApplyState runs: the viewed ship gives way to the
  // own ship, the camera effect closes and the panorama flag drops. Done later, it could hide what
  // the new page has just shown.
  if (last == MainUIStatus::Shop_2) {
    off(shop_ship);
    on(ship);
    if (environment && environment->getHigh() && cm2)
      if (auto effect = cm2->GetComponent<CameraEffect>()) effect->Close();
    quanjing = false;
    StopSpin();
  }
  StopSpin();
  if (ShowsFeatureView(now))
    testAndroid::showFeatureview();
  else
    testAndroid::hideFeatureview();
  ApplyState();
  // Comes after ApplyState, and StartSequence keeps the same order for the first page.
  if (resource) resource->Change();
  onChange(from, now);
}

void MainButton::ApplyState() {
  MyEnvironment& env = *environment;
  using S = MainUIStatus;
  // Two kinds of state meet here. Dialogs such as quit or Settings are switched on over whatever
  // shows; full pages also call CloseOther, which hides the panels that do not belong to now.
  switch (now) {
    case S::VideoReward:
      on(video_reward_panel);
      off(slot_panel);
      break;
    case S::pvp_unlock: on(pvp_unlock_panel); break;
    case S::quit: on(quit_panel); break;
    case S::ship_info: on(ship_info_panel); break;
    case S::level_choose: on(level_choose_panel); break;
    case S::rank_bonus: on(rank_bonus_panel); break;
    case S::Settings: on(settings_panel); break;
    case S::Info: on(info_panel); break;
    case S::OthersInfo: on(others_info_panel); break;
    case S::rank_dialog_1: on(rank_dialog_1); break;
    case S::rank_dialog_2: on(rank_dialog_2); break;
    case S::Register: on(register_panel); break;
    case S::AloneEnd: on(alone_panel), CloseOther(); break;
    case S::level: on(level_panel), CloseOther(); break;
    case S::Shop_1: on(shop_1_panel), CloseOther(); break;
    case S::Statement: on(statement_panel), CloseOther(); break;
    case S::Recharge_1: on(recharge_1_panel), CloseOther(); break;
    case S::Recharge_2: on(recharge_2_panel), CloseOther(); break;
    case S::Rank: on(rank_panel), CloseOther(); break;
    case S::MainPage:
      // When the main page is still showing under a dialog, closing the dialog must not turn the
      // camera; the view is reset just when the page comes back from hidden.
      if (Shown(main_panel)) {
        CloseOther();
      } else {
        if (cm) cm->eulerAngles(engine::Vector3(0.f, 124.f, 0.f));
        if (cc) cc->juli = 15.f;
        on(main_panel);
        CloseOther();
      }
      break;
    case S::Shop_2:
      StopSpin();
      if (cm) cm->eulerAngles(engine::Vector3(0.f, 124.f, 0.f));
      // The own ship is hidden and another fetched only when the shop views a different one;
      // otherwise the ship already on display serves for both.
      if (env.Ship() != env.shop_ship) {
        off(ship);
        shop_ship = getShip(env.shop_ship);
      }
      if (Korvel::Info::ShipInfo* s = env.getShopShip()) {
        if (s->have == 0 && env.getHigh() && cm2)
          if (auto effect = cm2->GetComponent<CameraEffect>()) effect->On();
      } else {
        Dev::Log::E("MainButton: the shop ship " + std::to_string(env.shop_ship) + " is not a ship number");
      }
      CloseOther();
      on(shop_2_panel);
      if (cc) cc->juli = 15.f;
      break;
    case S::DailyBonus:
      // The bonus lies over the main page, so both are shown, and CloseOther keeps both for this
      // state.
      on(main_panel);
      CloseOther();
      on(daily_panel);
      Flurry().DailyBonus_Open(env.daily_day);
      break;
    case S::Upgrade:
      env.ChosedSystem(env.ChosedSystem());
      if (env.upgrade) env.UpgradeFirst();
      if (cm2) cm2->move();
      on(upgrade_panel);
      CloseOther();
      break;
    case S::LimitedOffer:
      off(shop_2_panel);
      off(daily_panel);
      // Lowering the flag here stops AfterStart from opening the offer again once it has been
      // closed.
      env.Limited_show(false);
      // Change(u) has just pushed the page the offer was opened from, so the top of the stack
      // tells which page belongs behind it. From MainPage the top is MainPage and the main panel
      // stays visible.
      if (!stack.empty() && stack.back() == S::MainPage) on(main_panel);
      if (!stack.empty() && stack.back() == S::AloneEnd) on(alone_panel);
      on(limited_panel);
      Flurry().LimitedOffer_Open(env.hour_left);
      break;
    case S::BuySlot:
      CloseOther();
      on(slot_panel);
      break;
    case S::Start: break;
    case S::Playing: LoadScene(env.getHigh() ? "cao" : "Playing_Low"); break;
  }
}

void MainButton::CloseOther() {
  // These four go off whatever the state is, so a state that needs one of them must not call
  // CloseOther after showing it.
  for (auto* popup : {&video_reward_panel, &level_choose_panel, &quit_panel, &pvp_unlock_panel}) off(*popup);
  using S = MainUIStatus;
  // keep holds addresses of the panel members, so the search below compares fields rather than the
  // objects they refer to. A new full page needs an entry in the switch, or CloseOther hides it
  // straight after it was shown.
  std::vector<const engine::Ref<engine::GameObject>*> keep;
  switch (now) {
    case S::MainPage: keep = {&main_panel}; break;
    case S::DailyBonus: keep = {&main_panel, &daily_panel}; break;
    case S::BuySlot: keep = {&main_panel, &slot_panel}; break;
    case S::Shop_1: keep = {&shop_1_panel}; break;
    case S::Shop_2: keep = {&shop_2_panel}; break;
    case S::Upgrade: keep = {&upgrade_panel}; break;
    case S::Statement: keep = {&statement_panel}; break;
    case S::Recharge_1: keep = {&recharge_1_panel}; break;
    case S::Recharge_2: keep = {&recharge_2_panel}; break;
    case S::Rank: keep = {&rank_panel}; break;
    case S::level: keep = {&level_panel}; break;
    case S::AloneEnd: keep = {&alone_panel}; break;
    default: break;
  }
  for (auto* page : {&main_panel, &daily_panel, &shop_1_panel, &shop_2_panel, &settings_panel, &upgrade_panel,
                     &statement_panel, &limited_panel, &slot_panel, &recharge_1_panel, &recharge_2_panel, &info_panel,
                     &rank_panel, &others_info_panel, &rank_dialog_1, &rank_dialog_2, &register_panel, &level_panel,
                     &rank_bonus_panel, &alone_panel, &ship_info_panel}) {
    if (std::find(keep.begin(), keep.end(), page) == keep.end()) off(*page);
  }
}

void MainButton::LoadScene(const std::string& scene) {
  // The target has to be stored before the hub scene loads, because the loading screen reads the
  // table when it is enabled. No "Data" is passed, so the target gets no parameters from here.
  Korvel::Scenes::SceneManager::GetInstance().SetSceneParams(
      "Loading", engine::Value(engine::ValueMap{{"Scene", engine::Value(scene)}}));
  engine::SceneManager::LoadScene("Loading");
}

// Runs the conditions for an online battle in order, and the first that fails decides what the
// player sees. Registering and buying a slot come back through onRegister and onBuySlot and call
// this again from the top, so a player who lacks both is led through one page and then the other.
void MainButton::pvp() {
  MyEnvironment& env = *environment;
  Korvel::Info::LevelInfo* four = env.getLevel(4);
  // A missing level entry counts as not complete.
  if (!four || four->complete != 1) {
    PopText("COMPLETE LEVEL 1-4 TO UNLOCK");
    return;
  }
  net::Entity* account = lobby::LobbyAccount();
  if (!account) {
    net::Event::fireOut("PopText", {engine::Value("Network connection failed")});
    return;
  }
  if (!lobby::AccountHasShips(*account)) return;
  if (!lobby::AccountIsRegister(*account)) {
    Change(MainUIStatus::Register);
    return;
  }
  // An energy of 2 passes, 1 opens the BuySlot page.
  if (env.Energy() < 2) {
    Change(MainUIStatus::BuySlot);
    return;
  }
  online::WantBattle(true);
  LoadScene("ri");
  Flurry().PVP_Click();
}

// --- Messages and handlers --------------------------------------------------------------------

void MainButton::PopText(const std::string& s) {
  if (pop_text) pop_text->show(s, 1.1f);
}

void MainButton::PopText2(const std::string& s) {
  if (pop_text) pop_text->show(s, 5.f);
}

void MainButton::OnVideoReward(int type) {
  // The type is handed over before Change, and also when the reward page is already open, where
  // Change itself returns at once.
  if (video_reward_panel)
    if (auto reward = video_reward_panel->GetComponent<NGUIVideoReward>()) reward->On(type);
  Flurry().VideoWatch(type);
  Change(MainUIStatus::VideoReward);
}

void MainButton::onBuySlot() {
  // A purchase confirmed after the player has left the page must not start a battle.
  if (now == MainUIStatus::BuySlot) pvp();
}

void MainButton::OthersInfo(const engine::ValueMap&) { Change(MainUIStatus::OthersInfo); }

void MainButton::onRegister() {
  Flurry().PVP_Register();
  pvp();
}

void MainButton::onGetRankBonus(int num, int rank) {
  Change(MainUIStatus::rank_bonus);
  if (rank_bonus_panel)
    if (auto bonus = rank_bonus_panel->GetComponent<NGUIRankBonusPanel>()) bonus->On(num, rank);
}

bool MainButton::getBool(const engine::Value& t) { return t.As<bool>(); }

// Gives the size of a with the sign of b: 3 and -2 give -3. Spin uses it to make its braking point
// along the motion.
float MainButton::tonghao(float a, float b) { return std::copysign(std::fabs(a), b); }

void MainButton::Refused(const std::string& what, const std::string& why) {
  engine::Log::Info("menu", what + " ignored: " + why);
}

// --- Frames -----------------------------------------------------------------------------------

void MainButton::LateUpdate() {
  // The high tier runs in two phases. The frame in which start_time reaches 1 s still belongs to
  // StartSequence, so AfterStart first runs on the following frame, when now and stack are set.
  if (low) {
    LowUpdate();
    return;
  }
  if (start_time < 1.f) {
    StartSequence();
    return;
  }
  AfterStart();
}

void MainButton::LowUpdate() {
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) lowBack();
}

void MainButton::StartSequence() {
  start_time += engine::Time::deltaTime();
  // The rest of the method runs once, since LateUpdate stops calling it when start_time has
  // reached 1 s. It sets now, last and stack by hand instead of through Change, as there is no
  // earlier page to leave.
  if (start_time < 1.f) return;
  off(loading_panel);
  const std::string scene = sceneManager->CurrentSceneName();
  const engine::Value params = sceneManager->GetSceneParams(scene);
  MyEnvironment& env = *environment;
  if (!params.IsNone() && !params.Is<engine::ValueMap>())
    Dev::Log::E("MainButton: the parameters of \"" + scene + "\" are " + params.ToString() + ", not a table; ignored");
  if (params.Is<engine::ValueMap>()) {
    const engine::ValueMap& result = params.Map();
    // Holds AfterStart back, so the result stays undisturbed for a moment before ads, bonuses and
    // Escape are handled. A won "alone" result raises it to 2 s.
    wait_time = 1.f;
    if (result.Contains("alone")) {
      now = MainUIStatus::AloneEnd;
      last = MainUIStatus::MainPage;
      // Builds the history the player would have had: back from the result leads to the level
      // page, and the next one to the main page.
      stack.push_back(MainUIStatus::MainPage);
      stack.push_back(MainUIStatus::level);
      onChange(MainUIStatus::Start, now);
      CloseOther();
      // CloseOther keeps this panel, so it is switched off explicitly, filled, and switched on
      // again; its enabling then comes after setInfo even if it was already showing.
      off(alone_panel);
      if (alone_panel)
        if (auto page = alone_panel->GetComponent<NGUIAlonePanel>()) page->setInfo(result);
      if (ResultBool(result, "1")) {
        if (auto a = Audio()) a->Win();
        wait_time = 2.f;
      } else if (auto a = Audio()) {
        a->Fail();
      }
      on(alone_panel);
      Korvel::Info::LevelInfo* four = env.getLevel(4);
      if (env.pvp_yindao && four && four->complete == 1) {
        env.PvpYindao();
        // Change pushes AloneEnd, so the stack becomes MainPage, level, AloneEnd and back from the
        // unlock dialog lands on the result again.
        Change(MainUIStatus::pvp_unlock);
      }
      // The result is shown once: when the scene next starts without new parameters, it opens on
      // the main page.
      sceneManager->RemoveSceneParams(scene);
    } else {
      now = MainUIStatus::Statement;
      last = MainUIStatus::level;
      // Only the main page goes into the history, although last says level; back goes by the
      // stack.
      stack.push_back(MainUIStatus::MainPage);
      onChange(MainUIStatus::Start, now);
      CloseOther();
      on(statement_panel);
      // The entry leaves the store here, while the code below goes on reading result from the
      // local params.
      sceneManager->RemoveSceneParams(scene);
      if (state) state->Show(result);
      // An absent or non-integer "win" reads as 0 and therefore plays the failure sound.
      if (ResultInt(result, "win") <= 0) {
        if (auto a = Audio()) a->Fail();
      } else if (auto a = Audio()) {
        a->Win();
      }
    }
  } else {
    testAndroid::showAds();
    // The history stays empty, so the first back from here opens the quit dialog.
    now = last = MainUIStatus::MainPage;
    CloseOther();
    on(main_panel);
    PanelOn(ship_list_all);
    PanelOff(ship_list_dd);
    PanelOff(ship_list_bb);
    PanelOff(ship_list_ca);
    onChange(MainUIStatus::Start, now);
  }
  if (resource) resource->Change();
}

void MainButton::AfterStart() {
  const float dt = engine::Time::deltaTime();
  MyEnvironment& env = *environment;
  // Ads start in the frame that brings wait_time to zero or below. Without a battle result
  // StartSequence has shown them already.
  if (wait_time > 0.f) {
    wait_time -= dt;
    if (wait_time <= 0.f) testAndroid::showAds();
    return;
  }
  // The checks from here on compete for the main page, and their order is their priority. Once one
  // of them calls Change, now is no longer MainPage, so the daily bonus waits until the player is
  // back there.
  if (env.RankBonus() && now == MainUIStatus::MainPage) {
    const auto bonus = env.xianshiRankBonus();
    if (rank_bonus_panel)
      if (auto panel = rank_bonus_panel->GetComponent<NGUIRankBonusPanel>()) panel->On(bonus[0], bonus[1]);
    Change(MainUIStatus::rank_bonus);
  }
  if (env.DisableConnect) {
    env.DisableConnect = false;
    PopText2("Network connection failed!");
  }
  if (net::Entity* account = lobby::LobbyAccount()) {
    if (!env.daily_show && lobby::AccountDaily(*account) && !env.Freshman() && now == MainUIStatus::MainPage) {
      Change(MainUIStatus::DailyBonus);
      // Marks the bonus as shown, so closing its page does not bring it up again on the next
      // frame.
      env.daily_show = true;
    }
    if (env.Limited_show()) {
      const double offer = lobby::PropertyDouble(*account, "limited_offer_time");
      const double server_now = lobby::PropertyDouble(*account, "now_time");
      // Whole seconds since the offer, truncated toward zero; absurd clocks count as long past.
      const double since = std::trunc(server_now - offer);
      // An offer at 1000 and a server clock of 173740 leave 60 s, which still opens the page; one
      // second later 59 does not. An infinite or NaN difference gives -1 and fails the same test.
      const double left = std::isfinite(since) ? 172800.0 - since : -1.0;
      // An offer time of 0 counts as no offer, and an absent property reads as 0 too.
      if (offer > 0.0 && (now == MainUIStatus::MainPage || now == MainUIStatus::AloneEnd) && left >= 60.0)
        Change(MainUIStatus::LimitedOffer);
    }
  }
  // Compares the squared length, so spinning ends once the combined speed has dropped to 1 or
  // less.
  if (engine::SqrMagnitude(velocity) > 1.f) Spin();
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
    const float t = engine::Time::time();
    // Escape is refused while the spinner shows or within 0.1 s of a click. An accepted press sets
    // button_click_time itself, so it also blocks a second one that follows too soon.
    if (Shown(juhua)) {
      Refused("Escape", "the busy spinner shows");
    } else if (t - button_click_time < 0.1f) {
      Refused("Escape", "less than 0.1 s after the last click");
    } else {
      if (auto a = Audio()) a->click();
      button_click_time = t;
      back();
    }
  }
}

void MainButton::Spin() {
  const float dt = engine::Time::deltaTime();
  // The stored speed may reach 90, but the rates below are limited further: pitch to 20 and yaw to
  // 30 degrees per second. A hard swipe therefore turns the camera longer, not faster.
  velocity.x = std::clamp(velocity.x, -90.f, 90.f);
  velocity.y = std::clamp(velocity.y, -90.f, 90.f);
  const float pitch_rate = std::clamp(velocity.x, -10.f, 10.f) * -2.f;
  const float yaw_rate = std::clamp(velocity.y, -15.f, 15.f) * 2.f;
  if (cm) {
    // Euler angles can be read back as 0 to 360, so an upward tilt of 5 degrees may arrive as 355.
    // The loop brings it to -5 before the clamp; without it, the clamp would throw the camera to
    // 50.
    engine::Vector3 e = cm->eulerAngles() + engine::Vector3(pitch_rate, yaw_rate, 0.f) * dt;
    while (e.x > 90.f) e.x -= 360.f;
    e.x = std::clamp(e.x, -8.f, 50.f);
    cm->eulerAngles(e);
  }
  // For speeds up to 90 the Lerp comes to dt times the speed, so the spin fades in proportion: 50
  // at a dt of 0.02 loses 1 and becomes 49. tonghao gives the loss the sign of the speed, so both
  // directions slow toward zero.
  for (float* v : {&velocity.x, &velocity.y})
    *v = *v - tonghao(engine::Mathf::Lerp(0.f, dt * 180.f, std::fabs(*v) / 180.f), *v);
}
