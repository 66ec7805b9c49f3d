// The main menu's click dispatch: every widget click of the menu scene, by the clicked widget's
// object name and the menu state. The rules are tried in order; the first that matches acts.
#include <string>

#include "content/my_environment.h"
#include "content/my_util.h"
#include "content/scene_manager.h"
#include "content/test_android.h"
#include "core/audio_manager.h"
#include "core/dev.h"
#include "core/flurry_logger.h"
#include "core/singleton.h"
#include "engine/time.h"
#include "lobby/flag_info_panel.h"
#include "lobby/lobby_link.h"
#include "lobby/main_button.h"
#include "lobby/mission_choice.h"
#include "lobby/mission_result.h"
#include "lobby/name_walk.h"
#include "lobby/offers.h"
#include "lobby/rank_list.h"
#include "lobby/ship_items.h"
#include "lobby/ship_shop.h"
#include "lobby/upgrade_screen.h"
#include "online/online_link.h"
#include "net/event.h"

using Korvel::Constant::MyEnvironment;
using lobby::Shown;
using lobby::Has;

namespace {

FlurryLogger& Flurry() { return Zb::Qn::Singleton<FlurryLogger>::Instance(); }

void Pop(const std::string& message) { net::Event::fireOut("PopText", {engine::Value(message)}); }

void Spinner() { net::Event::fireOut("juhua", {engine::Value(true)}); }

constexpr const char* kNoConnection = "Network connection failed!";

template <class T>
engine::Ref<T> ParentComponent(engine::GameObject& go) {
  // A widget at the scene root has no parent and yields an empty reference, as does a parent
  // without the component; the callers test the result before they use it.
  engine::Transform* parent = go.transform().parent();
  return parent ? parent->gameObject().GetComponent<T>() : engine::Ref<T>();
}

// A base call on the connected player entity; without one nothing is sent, the failed
// connection shows and no spinner starts.
bool PlayerCall(const char* method) {
  // The connection is asked first, and the entity is still tested afterwards, since both must hold
  // before a base call can go out.
  net::Entity* player = lobby::Connected() ? online::Player() : nullptr;
  if (!player) {
    Pop(kNoConnection);
    return false;
  }
  Spinner();
  player->baseCall(method);
  return true;
}

}  // namespace

// Low-mode rules come first, then the guards, then the widgets that act in whatever state the menu
// is, and last ByState. A true result means the click is used up, which includes refused clicks;
// false comes back only when ByState finds no rule.
bool MainButton::ButtonClick(zB::UI::UIEvent& clicked) {
  engine::GameObject& widget = clicked.gameObject();
  const std::string& name = widget.name();
  MyEnvironment& env = *environment;
  // These low-mode rules return before the guards, so neither the spinner nor the 0.1 s window
  // holds them back. A name that matches none of them goes on to the rules below.
  if (low) {
    if (Has(name, "more")) {
      testAndroid::MoreGame();
      return true;
    }
    if (name == "quit_yes") {
      testAndroid::Exit();
      return true;
    }
    if (Has(name, "back") || Has(name, "close")) {
      lowBack();
      return true;
    }
    if (Has(name, "battle")) {
      LoadScene("low_play");
      Flurry().Level_Play_Replay(-1);
      return true;
    }
  }
  const float t = engine::Time::time();
  const std::string what = "click \"" + name + "\"";
  // Refused returns nothing, so the comma expression supplies the true: a refused click counts as
  // handled. The guards stand before the first action, so a refused click changes no menu state.
  if (Shown(juhua)) return Refused(what, "the busy spinner shows"), true;
  if (wait_time > 0.f) return Refused(what, "the battle result is still arriving"), true;
  if (Shown(loading_panel)) return Refused(what, "the menu is still starting"), true;
  // The window runs from the last click that was stamped, not from the last one refused. With a
  // stamp at 5.00 s, a click at 5.06 s is dropped and leaves the stamp alone, and one at 5.12 s
  // passes.
  if (t - button_click_time < 0.1f) return Refused(what, "less than 0.1 s after the last click"), true;

  if (Has(name, "video")) {
    // The type is stored before the video is started: 1 when it is asked for from the BuySlot
    // state, 0 from the others.
    env.VideoType = now == MainUIStatus::BuySlot ? 1 : 0;
    testAndroid::ShowVideo();
    return true;
  }
  // There is no return here: after the ad call the click goes on through the sound, the time stamp
  // and the rules below.
  if (name == "main_ads") testAndroid::showAds();
  if (name == "quit_yes") {
    testAndroid::Exit();
    return true;
  }
  if (Has(name, "more")) {
    testAndroid::MoreGame();
    return true;
  }
  if (auto a = Zb::Qn::SingletonScript<AudioManager>::Instance()) a->click();
  // The video, quit and "more" widgets have returned by now, so they play no click sound and do
  // not start a new 0.1 s window.
  button_click_time = t;

  // This test precedes the state rules, so a widget with such a name does not reach ByState and
  // leaving works alike in the states. Give a new widget such a name only if it is meant to go
  // back.
  if (Has(name, "back") || Has(name, "close")) {
    back();
  } else if (now == MainUIStatus::pvp_unlock && Has(name, "pvp")) {
    off(pvp_unlock_panel);
    pvp();
  } else if (Has(name, "main_money_1")) {
    Change(MainUIStatus::Recharge_1);
    Flurry().Coins_Open("Shop");
  } else if (Has(name, "main_money_2")) {
    Change(MainUIStatus::Recharge_2);
    Flurry().Golds_Open("Shop");
  } else if (name == "energy_bg") {
    // The account is checked before the amount. At 10 units there is nothing to buy; at 9 the
    // BuySlot state opens, where the refill then costs 10 - 9 = 1.
    if (!lobby::LobbyAccount())
      Pop(kNoConnection);
    else if (env.Energy() >= 10)
      Pop("Fuel is already filled!");
    else
      Change(MainUIStatus::BuySlot);
  } else if (name == "info_button") {
    Change(MainUIStatus::Info);
  } else if (Has(name, "setting")) {
    Change(MainUIStatus::Settings);
  } else if (name == "main_shop_button" || name == "zzz_maichuan") {
    // On the detail page the shop button does nothing, but the click is still used up.
    if (now != MainUIStatus::Shop_2) Change(MainUIStatus::Shop_1);
  } else {
    return ByState(widget);
  }
  return true;
}

// The current state picks the rules. A state with a case here uses up clicks it has no use for and
// returns true, except the main page, which returns false for an unknown widget, as does a state
// without a case.
bool MainButton::ByState(engine::GameObject& widget) {
  const std::string& name = widget.name();
  MyEnvironment& env = *environment;
  using S = MainUIStatus;
  switch (now) {
    case S::level_choose:
      if (auto item = widget.GetComponent<NGUIShipItem>()) {
        // The item handles the click while the chooser is still the current state; only then does
        // the menu go back.
        item->Click();
        back();
      }
      return true;
    case S::AloneEnd:
      if (name == "battle_button" && alone_panel)
        if (auto page = alone_panel->GetComponent<NGUIAlonePanel>()) page->nextBattle();
      return true;
    case S::level:
      if (name == "mission_start_button") {
        Change(S::Playing);
      } else if (name == "left_arrow") {
        // A scene covers four levels and the arrows select its first one: from scene 3 the left
        // arrow gives scene 2 and level 2 * 4 + 1 = 9. Scene 0 is the lower end.
        if (env.scene > 0) {
          env.scene -= 1;
          env.Level(env.scene * 4 + 1);
        }
      } else if (name == "right_arrow") {
        // The test is made before the step, so 8 may still become 9, with level 37; at 9 the arrow
        // does nothing.
        if (env.scene <= 8) {
          env.scene += 1;
          env.Level(env.scene * 4 + 1);
        }
      } else if (name == "level_button") {
        // The clicked button is a child of the level entry, so the item is looked up on the
        // parent.
        if (auto item = ParentComponent<NGUILevelItem>(widget)) item->click();
      } else if (name == "mission_ship_info") {
        Korvel::Info::LevelInfo* mission = env.getLevel();
        // A mission that names its ship opens that ship's detail page; otherwise the player picks
        // one in the chooser.
        if (mission && !mission->ship.empty()) {
          Korvel::Info::ShipAlone* unit = env.getAloneShip(mission->ship);
          const int n = unit ? Korvel::Constant::MyUtil::getNum(unit->modelID) : 0;
          // Ship numbers start at 1, as init() assigns them, so the number of names is itself
          // valid. The 0 used for a missing unit falls out here too.
          if (n < 1 || n > static_cast<int>(ship_names.size())) {
            Dev::Log::E("MainButton: the mission ship \"" + mission->ship + "\" has no fleet model; nothing opens");
          } else {
            // The number is stored before the switch, so it is in place when Change applies the
            // detail page.
            env.shop_ship = n;
            Change(S::Shop_2);
          }
        } else {
          Change(S::level_choose);
        }
      }
      return true;
    case S::MainPage:
      if (name == "limited_offer_button_bg") {
        if (!lobby::Connected()) Pop(kNoConnection);
        else Change(S::LimitedOffer);
      } else if (name == "main_rank_button") {
        if (!lobby::Connected()) Pop(kNoConnection);
        else Change(S::Rank);
      } else if (Has(name, "pvp")) {
        if (env.Freshman()) LoadScene("freshman");
        else pvp();
      } else if (auto item = widget.GetComponent<NGUIShipItem>()) {
        item->Click();
      } else if (Has(name, "upgrade")) {
        Change(S::Upgrade);
      } else if (Has(name, "battle")) {
        if (env.Freshman()) LoadScene("freshman");
        else Change(S::level);
        // This stands outside the if and else, so the click is logged for newcomers as well.
        Flurry().Level_Click();
      } else if (Has(name, "daily_button")) {
        if (!lobby::Connected()) Pop(kNoConnection);
        else Change(S::DailyBonus);
      } else if (Has(name, "main_filter_")) {
        ChangeTab(widget);
      } else {
        return false;
      }
      return true;
    case S::Shop_1:
      if (auto item = widget.GetComponent<NGUIShopItem>()) {
        item->click();
        Change(S::Shop_2);
      }
      if (name == "ship_info_button") Change(S::ship_info);
      return true;
    case S::Shop_2:
      // In the panorama view a click that gets this far just ends the view, whatever widget was
      // hit. The same "move" event is sent on entering and leaving, so quanjing has to change
      // along with it.
      if (quanjing) {
        quanjing = false;
        net::Event::fireOut("move");
      } else if (name == "shipinfo_quanjing") {
        net::Event::fireOut("move");
        quanjing = true;
      } else if (name == "ship_jinbi_button" || name == "ship_yinbi_button") {
        const bool gold = name == "ship_jinbi_button";
        net::Entity* account = lobby::LobbyAccount();
        Korvel::Info::ShipInfo* s = env.getShopShip();
        if (!account) {
          if (gold) Pop(kNoConnection);
        } else if (!s) {
          Dev::Log::E("MainButton: the shop ship " + std::to_string(env.shop_ship) + " is not a ship number");
        } else if (gold ? env.Cash_2() >= s->cost_diamond : env.Cash_1() >= s->cost_cash) {
          lobby::AccountBuyShip(*account, s->key, gold ? 1 : 0);
        } else if (gold) {
          Flurry().Golds_Open("BuyShip");
          Change(S::Recharge_2);
          Pop("Don't have enough gold.");
        } else {
          Flurry().Coins_Open("BuyShip");
          Change(S::Recharge_1);
          Pop("Don't have enough silver.");
        }
      }
      return true;
    case S::DailyBonus:
      if (name == "get_daily_bonus") {
        PlayerCall("getDailyBonus");
      } else if (name == "chakan_Ship") {
        env.shop_ship = 7;
        Change(S::Shop_2);
      }
      return true;
    case S::Upgrade:
      if (auto item = widget.GetComponent<NGUIUpgradeItem>()) item->OnClick();
      if (name == "upgrade_button") {
        Korvel::Info::ShipInfo* s = env.getShip();
        // The system is an index into ship_level and must lie in 0 to 3, which is checked before
        // the array is read.
        const int system = env.ChosedSystem();
        if (!lobby::Connected()) {
          Pop(kNoConnection);
        } else if (!s || system < 0 || system > 3) {
          Dev::Log::E("MainButton: no upgrade for ship " + std::to_string(env.Ship()) + " system " + std::to_string(system));
        } else {
          // The grade reached is also the index of the next price: at grade 2, Cash_1 is compared
          // with up_price_list[2]. Sign and size are tested ahead of the lookup, so the index
          // stays inside the list.
          const int grade = s->ship_level[static_cast<std::size_t>(system)];
          if (grade > 3) {
            // the last grade is reached
          } else if (grade >= 0 && static_cast<std::size_t>(grade) < s->up_price_list.size() &&
                     env.Cash_1() >= s->up_price_list[static_cast<std::size_t>(grade)]) {
            lobby::AccountUpdateShip(*online::Player(), env.Ship(), system);
          } else {
            Flurry().Coins_Open("Upgrade");
            Change(S::Recharge_1);
            Pop("Don't have enough silver.");
          }
        }
      }
      return true;
    case S::Statement:
      if (Has(name, "pvp")) pvp();
      return true;
    case S::LimitedOffer:
      if (Has(name, "show")) {
        env.shop_ship = 16;
        Change(S::Shop_2);
      } else if (Has(name, "buy")) {
        testAndroid::purchase(12);
        Spinner();
      }
      return true;
    case S::BuySlot:
      if (name == "refill_button") {
        // One gold per missing unit: with 7 units the price is 3, so a balance of 3 goes through
        // and 2 leads to the gold page. The call itself carries no price.
        const int price = 10 - env.Energy();
        if (env.Cash_2() < price) {
          Flurry().Golds_Open("BuySlot");
          Change(S::Recharge_2);
          Pop("Don't have enough gold.");
        } else {
          PlayerCall("buyEnergy");
        }
      }
      return true;
    case S::Recharge_1:
    case S::Recharge_2:
      if (Has(name, "purchase_bg"))
        if (auto item = ParentComponent<NGUIPurchaseItem>(widget)) item->purchase();
      return true;
    case S::Rank:
      if (auto row = widget.GetComponent<NGUIRankItem>()) row->click();
      else if (name == "current_rank_button") Change(S::rank_dialog_1);
      else if (name == "rank_tishi_button") Change(S::rank_dialog_2);
      return true;
    case S::Register:
      // The rules below all use the flag panel; without it the click is used up with no effect.
      if (!flag_info_panel) return true;
      if (name == "flag_select_button") flag_info_panel->showFlag();
      else if (Has(name, "left")) flag_info_panel->flagLeft();
      else if (Has(name, "right")) flag_info_panel->flagRight();
      else if (name == "confirm_button") flag_info_panel->register_();
      else if (name == "name_input") flag_info_panel->InputName();
      return true;
    default:
      return false;
  }
}
