// The menu's paid and rewarded offers against the development server: the rewarded-video
// buttons and their rewards, the energy refill and the limited offer, each through the host's
// stand-in and the server's answer, the balances coming only from the server.
#include <gtest/gtest.h>

#include "content/level_info.h"
#include "content/my_environment.h"
#include "core/file_utils.h"
#include "engine/time.h"
#include "lobby/menu_test_fixture.h"
#include "lobby/offers.h"
#include "ui/harness.h"

namespace lobby::testing {
namespace {

using S = MainUIStatus;
using Korvel::Constant::MyEnvironment;

const engine::Color kGrey{0.77254903f, 0.77254903f, 0.77254903f, 1.f};

class MenuPurchases : public OnlineMenuTest {
 protected:
  bool Wait(const std::function<bool()>& done, float seconds = 10.f) {
    for (int i = 0; i < static_cast<int>(seconds * 60.f) && !done(); ++i) Step();
    return done();
  }
  MyEnvironment& Env() { return MyEnvironment::GetInstance(); }
  MainButton& Menu() { return *MainButton::instance; }
  std::string Pop() { return ui::harness::StrippedText("pop_text").value_or(""); }
  engine::Ref<NGUIVideoButton> VideoButton(const std::string& name) {
    auto go = ui::harness::Find(name);
    return go ? go->GetComponent<NGUIVideoButton>() : engine::Ref<NGUIVideoButton>();
  }
  // Plays a video from the button and waits for the reward popup.
  void Watch(const std::string& button) {
    Host().ClearCalls();
    Click(button);
    EXPECT_EQ(Host().CallCount("ShowVideo"), 1u) << button;
    EXPECT_TRUE(Wait([&] { return Menu().now == S::VideoReward; }, 3.f)) << StatusName(Menu().now);
  }
};

TEST_F(MenuTest, OfflineTheMoneyVideoButtonShowsTheGoldIcon) {
  Launch();
  StepSeconds(0.2f);
  EXPECT_TRUE(ui::harness::IsVisible("main_video_button/diamond"));
  EXPECT_FALSE(ui::harness::IsVisible("main_video_button/cash"));
}

TEST_F(MenuPurchases, VideoButtonsFollowTheLoadedVideo) {
  Host().settings().video_ready = false;
  LaunchOnline();
  StepSeconds(0.2f);
  auto money = VideoButton("main_video_button");
  ASSERT_TRUE(money);
  // Not loaded: disabled and greyed, and a click does not reach the host.
  EXPECT_FALSE(money->b->isEnabled());
  EXPECT_EQ(money->diamond->color(), kGrey);
  EXPECT_EQ(money->cash->color(), kGrey);
  EXPECT_FALSE(ui::harness::Click("main_video_button"));
  EXPECT_EQ(Host().CallCount("ShowVideo"), 0u);

  // The host reports a loaded video: white and enabled, and left alone on later frames.
  Host().settings().video_ready = true;
  Host().Post("onVideoFetchCompleted");
  StepSeconds(0.2f);
  EXPECT_TRUE(money->b->isEnabled());
  EXPECT_EQ(money->diamond->color(), engine::Color::white);
  EXPECT_EQ(money->c, engine::Color::white);
  money->diamond->color(kGrey);
  StepSeconds(0.2f);
  EXPECT_EQ(money->diamond->color(), kGrey) << "re-tinted though the tint did not change";
}

TEST_F(MenuPurchases, VideosPayGoldThenSilverAndFuelFromTheRefillPage) {
  settings.start_energy = 7;
  settings.energy_interval = 86400.0;
  LaunchOnline();
  ASSERT_TRUE(Wait([&] { return Env().Cash_2() == settings.start_cash_2 && Env().Energy() == 7; }));
  auto money = VideoButton("main_video_button");
  ASSERT_TRUE(money);
  EXPECT_TRUE(ui::harness::IsVisible("main_video_button/diamond"));
  EXPECT_FALSE(ui::harness::IsVisible("main_video_button/cash"));

  struct Case {
    const char* page_button;  // opens the page with the video button, or none
    const char* button;
    const char* icon;         // the reward popup's coin sprite, or none for fuel
    const char* amount;
    int silver, gold, energy;  // what the server credits
  };
  const Case cases[] = {
      {nullptr, "main_video_button", "jinbi01", "X1", 0, 1, 0},  // the day's first video
      {nullptr, "main_video_button", "yinbi01", "X100", 100, 0, 0},
      {"energy_bg", "slot_video_button", nullptr, "X1", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button + std::string(" ") + c.amount);
    StepSeconds(1.5f);  // the server ignores videos too close together
    if (c.page_button) {
      Click(c.page_button);
      ASSERT_EQ(Menu().now, S::BuySlot);
    }
    const S from = Menu().now;
    const int silver = Env().Cash_1(), gold = Env().Cash_2(), energy = Env().Energy();
    Watch(c.button);
    EXPECT_EQ(ui::harness::StrippedText("video_reward_panel/cash_txt").value_or(""), c.amount);
    if (c.icon) {
      EXPECT_EQ(ui::harness::SpriteName("video_reward_panel/cash_icon").value_or(""), c.icon);
      EXPECT_TRUE(ui::harness::IsVisible("video_reward_panel/cash_icon"));
    } else {
      EXPECT_TRUE(ui::harness::IsVisible("video_reward_panel/ranyou_icon"));
    }
    EXPECT_TRUE(Wait([&] {
      return Env().Cash_1() == silver + c.silver && Env().Cash_2() == gold + c.gold &&
             Env().Energy() == energy + c.energy;
    }, 3.f)) << Env().Cash_1() << " " << Env().Cash_2() << " " << Env().Energy();
    Click("reward_popup_close");
    EXPECT_EQ(Menu().now, from);
  }
  // After the gold video the button offers silver.
  engine().input().QueueKeyDown(engine::KeyCode::Escape);
  Step();
  engine().input().QueueKeyUp(engine::KeyCode::Escape);
  StepSeconds(0.6f);
  ASSERT_EQ(Menu().now, S::MainPage);
  EXPECT_FALSE(ui::harness::IsVisible("main_video_button/diamond"));
  EXPECT_TRUE(ui::harness::IsVisible("main_video_button/cash"));
}

struct RefillCase {
  const char* name;
  int gold, energy;
  S after;
  const char* pop;
  int gold_after, energy_after;
};

class MenuRefill : public MenuPurchases, public ::testing::WithParamInterface<RefillCase> {};

TEST_P(MenuRefill, TheRefillPageBuysTheMissingEnergyWithGold) {
  const RefillCase& c = GetParam();
  settings.start_cash_2 = c.gold;
  settings.start_energy = c.energy;
  settings.energy_interval = 86400.0;
  OnlineUnlocked();
  LaunchOnline();
  ASSERT_TRUE(Wait([&] { return Env().Cash_2() == c.gold && Env().Energy() == c.energy; }));
  Click("energy_bg");
  ASSERT_EQ(Menu().now, S::BuySlot);
  StepSeconds(0.2f);
  EXPECT_EQ(ui::harness::StrippedText("slot_panel/price_txt").value_or(""), std::to_string(10 - c.energy));
  const std::string clock = ui::harness::StrippedText("slot_panel/energy_time_txt").value_or("");
  EXPECT_EQ(clock.size(), 7u) << clock;  // "mm : ss"
  Host().ClearCalls();
  Click("refill_button");
  // The server answers "onBuySlot"; a bought refill goes on toward an online battle (sign-up first).
  EXPECT_TRUE(Wait([&] { return Menu().now == c.after; }, 3.f)) << StatusName(Menu().now);
  EXPECT_TRUE(Wait([&] { return Env().Cash_2() == c.gold_after && Env().Energy() == c.energy_after; }, 3.f))
      << Env().Cash_2() << " " << Env().Energy();
  if (*c.pop) {
    EXPECT_EQ(Pop(), c.pop);
  }
  EXPECT_EQ(Host().CallCount("purchase"), 0u);
}

INSTANTIATE_TEST_SUITE_P(, MenuRefill,
                         ::testing::Values(RefillCase{"Bought", 20, 7, S::Register, "", 17, 10},
                                           RefillCase{"NotEnoughGold", 2, 7, S::Recharge_2, "Don't have enough gold.", 2, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuPurchases, TheLimitedOfferIsBoughtThroughTheHostAndConfirmedByTheServer) {
  settings.day_seconds = 86400.0;
  // Mission 3 was won earlier and waits for the server, which then starts the offer.
  FileUtils::getInstance().WriteFile("wait_list", "3");
  OnlineUnlocked();
  LaunchOnline();
  ASSERT_TRUE(Wait([&] { return Menu().now == S::DailyBonus; }, 3.f));
  StepSeconds(0.6f);
  Click("daily_close");
  ASSERT_TRUE(Wait([&] { return Menu().now == S::LimitedOffer; }, 15.f)) << StatusName(Menu().now);
  StepSeconds(0.2f);
  EXPECT_EQ(ui::harness::StrippedText("limited_panel/time_txt").value_or(""), "47 : 59");
  const int gold = Env().Cash_2();
  Host().ClearCalls();
  Click("limited_buy");
  const host::CallRecord* call = Host().LastCall("purchase");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->args.at(0).ToString(), "12");
  // Queued for the server, confirmed by it: the page closes itself and the gold arrives.
  EXPECT_TRUE(Wait([&] { return Menu().now == S::MainPage; }, 12.f)) << StatusName(Menu().now);
  EXPECT_TRUE(Wait([&] { return Env().chongzhi_list.empty() && Env().Cash_2() == gold + settings.limited_offer_gold; }, 12.f))
      << Env().Cash_2();
  EXPECT_FALSE(ui::harness::IsVisible("juhua"));
}

}  // namespace
}  // namespace lobby::testing
