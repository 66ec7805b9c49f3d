// Every one of the menu's 27 states, reached the way a player reaches it: clicks, the host's
// answers and the development server's replies (an online battle with its result, a season's
// end with its rank reward).
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "content/level_info.h"
#include "core/file_utils.h"
#include "content/my_environment.h"
#include "content/scene_manager.h"
#include "engine/time.h"
#include "lobby/menu_test_fixture.h"
#include "ui/harness.h"
#include "ui/keyboard.h"

namespace lobby::testing {
namespace {

using S = MainUIStatus;
using Korvel::Constant::MyEnvironment;

class MenuStates : public OnlineMenuTest {
 protected:
  void SetUp() override {
    OnlineMenuTest::SetUp();
    // Every state change of every menu controller the run makes.
    hook_ = engine().AddHook(engine::FramePhase::LateUpdate, [this] { Watch(); });
  }
  void TearDown() override {
    engine().RemoveHook(hook_);
    OnlineMenuTest::TearDown();
  }
  void Watch() {
    MainButton* m = MainButton::instance.get();
    if (!m || m->GetInstanceID() == watched_) return;
    watched_ = m->GetInstanceID();
    reached.insert(m->now);
    m->onChange.Add([this](S, S to) { reached.insert(to); });
  }
  bool Wait(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.f) && !done(); ++i) Step();
    return done();
  }
  MainButton& Menu() { return *MainButton::instance; }
  // Clicks and checks the state it leads to.
  void To(const std::string& widget, S want) {
    SCOPED_TRACE(widget);
    Click(widget);
    EXPECT_TRUE(Wait([&] { return MainButton::instance && Menu().now == want; }, 3.f))
        << "wanted " << StatusName(want) << ", is " << (MainButton::instance ? StatusName(Menu().now) : "no menu");
  }
  std::string Missing() const {
    std::ostringstream o;
    for (int s = 0; s < kMainUIStatusCount; ++s)
      if (!reached.count(static_cast<S>(s))) o << StatusName(static_cast<S>(s)) << " ";
    return o.str();
  }

  void Escape() {
    engine().input().QueueKeyDown(engine::KeyCode::Escape);
    Step();
    engine().input().QueueKeyUp(engine::KeyCode::Escape);
    Step();
    StepSeconds(0.6f);
  }
  std::string Log() const {
    std::string out;
    for (const auto& e : log_.Entries()) out += e.channel + ": " + e.message + "\n";
    return out;
  }

  std::set<S> reached;

 private:
  int hook_ = 0;
  std::int64_t watched_ = 0;
};

TEST_F(MenuStates, EveryStateIsReachedByClicksAndServerReplies) {
  settings.day_seconds = 86400.0;  // one daily bonus in this run
  settings.energy_interval = 86400.0;  // spent energy stays spent
  // Mission 3 was won earlier and waits for the server, which then starts the limited offer.
  FileUtils::getInstance().WriteFile("wait_list", "3");
  OnlineUnlocked();
  MyEnvironment& env = MyEnvironment::GetInstance();
  // A mission whose player picks the ship, for the ship choice popup.
  int free_choice = 0;
  for (int n = 1; n <= 40 && !free_choice; ++n)
    if (env.getLevel(n) && env.getLevel(n)->ship.empty()) free_choice = n;
  ASSERT_GT(free_choice, 0);
  env.getLevel(free_choice)->have = 1;
  env.getLevel(free_choice)->save();
  env.Level(free_choice);
  env.scene = (free_choice - 1) / 4;

  LaunchOnline();
  // Not a newcomer: the day's bonus opens by itself.
  ASSERT_TRUE(Wait([&] { return Menu().now == S::DailyBonus; }, 3.f));
  StepSeconds(0.6f);
  Click("get_daily_bonus");
  Click("daily_close");
  // The server confirms the mission and starts the offer; its page opens by itself, once.
  ASSERT_TRUE(Wait([&] { return Menu().now == S::LimitedOffer; }, 15.f)) << StatusName(Menu().now);
  EXPECT_TRUE(env.wait_list.empty());
  To("limited_close", S::MainPage);

  Escape();
  EXPECT_EQ(Menu().now, S::quit);
  StepSeconds(0.6f);
  To("quit_close", S::MainPage);

  To("main_setting_button", S::Settings);
  To("options_close", S::MainPage);
  To("info_button", S::Info);
  To("info_close", S::MainPage);
  To("main_money_1_button", S::Recharge_1);
  To("back_button", S::MainPage);
  To("main_money_2_button", S::Recharge_2);
  To("back_button", S::MainPage);
  To("main_shop_button", S::Shop_1);
  To("ship_info_button", S::ship_info);
  To("ship_info_close", S::Shop_1);
  To("ship_ca_02", S::Shop_2);
  To("back_button", S::Shop_1);
  To("back_button", S::MainPage);
  To("main_upgrade_button", S::Upgrade);
  To("back_button", S::MainPage);
  To("limited_offer_button_bg", S::LimitedOffer);
  To("limited_close", S::MainPage);
  To("main_rank_button", S::Rank);
  To("current_rank_button", S::rank_dialog_1);
  To("rank_dialog_1_close", S::Rank);
  To("rank_tishi_button", S::rank_dialog_2);
  To("rank_dialog_2_close", S::Rank);
  To("back_button", S::MainPage);

  To("main_battle_button", S::level);
  To("mission_ship_info", S::level_choose);
  To("level_choose_close", S::level);
  Click("mission_start_button");
  EXPECT_TRUE(reached.count(S::Playing));
  ASSERT_TRUE(Wait([&] { return Scene() == "cao"; }, 5.f)) << Scene();

  // The battle's HUD hands a won mission back to the menu.
  engine::ValueMap result;
  for (const char* k : {"1", "2", "3", "alone"}) result.Set(k, engine::Value(true));
  engine::ValueMap table;
  table.Set("Scene", engine::Value(std::string("test")));
  table.Set("Data", engine::Value(result));
  Korvel::Scenes::SceneManager::GetInstance().SetSceneParams("Loading", engine::Value(table));
  engine::SceneManager::LoadScene("Loading");
  ASSERT_TRUE(Wait([&] { return Scene() == "test" && MainButton::instance && Menu().now == S::pvp_unlock; }, 5.f));
  EXPECT_TRUE(reached.count(S::AloneEnd));
  StepSeconds(2.5f);  // the result's ad

  // The online guidance leads to the sign-up, and the sign-up into an online battle.
  To("unlock_pvp_button", S::Register);
  Click("name_input");
  ASSERT_TRUE(ui::Keyboard::Current());
  ui::Keyboard::Current()->text({});
  ASSERT_TRUE(ui::harness::Type("Nelson"));
  ui::harness::KeyboardDone();
  StepSeconds(0.6f);
  Click("confirm_button");
  ASSERT_TRUE(Wait([&] { return Scene() == "ri"; }, 10.f)) << StatusName(Menu().now);
  // The server ends the battle; the player goes back at once, and the result comes to the menu.
  ASSERT_TRUE(Wait([&] {
    GameController* g = GameController::instance.get();
    return g && g->ui && g->ui->over;
  }, 60.f)) << Scene();
  engine().input().QueueKeyDown(engine::KeyCode::Escape);
  Step();
  engine().input().QueueKeyUp(engine::KeyCode::Escape);
  ASSERT_TRUE(Wait([&] { return Scene() == "test" && MainButton::instance && Menu().now == S::Statement; }, 90.f))
      << Scene() << " " << (MainButton::instance ? StatusName(Menu().now) : "") << " "
      << Korvel::Scenes::SceneManager::GetInstance().GetSceneParams("Loading").ToString() << "\n" << Log();
  StepSeconds(1.5f);
  To("back_button", S::MainPage);

  // Now on the ladder: a row asks the server for that player's profile.
  To("main_rank_button", S::Rank);
  StepSeconds(1.f);
  Click("rank_item_001");
  EXPECT_TRUE(Wait([&] { return Menu().now == S::OthersInfo; }, 3.f)) << StatusName(Menu().now);
  To("others_info_close", S::Rank);
  To("back_button", S::MainPage);

  // Energy was spent: the refill page, and its video for fuel.
  ASSERT_LT(env.Energy(), 10);
  To("energy_bg", S::BuySlot);
  StepSeconds(0.6f);
  Click("slot_video_button");
  EXPECT_TRUE(Wait([&] { return Menu().now == S::VideoReward; }, 5.f)) << StatusName(Menu().now);
  // Back from the reward returns to the refill page it came from.
  To("reward_popup_close", S::BuySlot);
  Escape();
  EXPECT_EQ(Menu().now, S::MainPage);

  // The season ends; its rank reward opens by itself on the main page.
  EXPECT_TRUE(Wait([&] { return Menu().now == S::rank_bonus; }, 150.f)) << StatusName(Menu().now);

  EXPECT_EQ(reached.size(), static_cast<std::size_t>(kMainUIStatusCount)) << "missing: " << Missing();
}

}  // namespace
}  // namespace lobby::testing
