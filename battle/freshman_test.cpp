// The tutorial script: the opening, the steps tested by position, the freezes, the end and skip.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "analytics/recorder.h"
#include "battle/battle_test_fixture.h"
#include "battle/cam_freshman.h"
#include "battle/game_controller.h"
#include "engine/time.h"
#include "ui/label.h"
#include "ui/sprite.h"
#include "ui/widget.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

// The tutorial scene: its player ship, practice target, way points, controls, hints, guidance
// label and opening flight are scene objects wired on the controller.
void RegisterTutorialScene() {
  // The builder sets freshman on the controller, so its Awake takes the tutorial branch and uses
  // these wired objects instead of loading a mission.
  engine::Engine::RegisterScene("freshman_flow_test", [] {
    auto hud = GameObject::Create("UI Root");
    auto ui = hud->AddComponent<PlayingButton>();
    ui->dian = GameObject::Create("dian", &hud->transform())->AddComponent<ui::Sprite>();
    ui->rate_panel = GameObject::Create("rate_panel", &hud->transform());
    auto rig = GameObject::Create("CameraRig");
    auto ca = rig->AddComponent<CameraController>();
    auto ship = engine::Instantiate(*engine::Resources::Load("Ship/Ship_7"));
    ship->transform().position(Vector3(0, 0, 0));
    auto target = engine::Instantiate(*engine::Resources::Load("Ship/Ship_2"));
    target->transform().position(Vector3(0, 0, 80));
    // The target starts inactive; entering step 4 switches it on and calls Init(2) on it.
    target->SetActive(false);
    auto root = GameObject::Create("GameController");
    auto g = root->AddComponent<GameController>();
    g->ai = g->freshman = true;
    g->time = 600.f;  // the tutorial never counts it; ships stay idle at zero
    g->ui = ui;
    g->ca = ca;
    g->ship = ship->GetComponent<ShipController>();
    g->ship->isPlayer = true;
    g->ship->ai = false;
    g->sp1 = target->GetComponent<ShipController>();
    g->sp1->max_hp = g->sp1->hp = 500.f;
    g->ship->max_hp = g->ship->hp = 1000.f;
    ca->ship = Ref<engine::Transform>(&ship->transform());
    g->laaa = GameObject::Create("laaa", &hud->transform())->AddComponent<ui::Widget>();
    g->txt = GameObject::Create("txt", &hud->transform())->AddComponent<ui::Label>();
    g->p1 = GameObject::Create("p1");
    // Both way points lie about 283 units from the ship at the origin (the root of 200² + 200²),
    // far outside the 1 and 2 unit radii of steps 2 and 3, so neither step passes until a test
    // moves the ship.
    g->p1->transform().position(Vector3(200, 0, 200));
    g->p2 = GameObject::Create("p2");
    g->p2->transform().position(Vector3(-200, 0, 200));
    g->p1->SetActive(false);
    g->p2->SetActive(false);
    using Field = Ref<GameObject> GameController::*;
    const std::pair<const char*, Field> controls[] = {{"speed_p", &GameController::speed_p},
                                                      {"zhuanwan_p", &GameController::zhuanwan_p},
                                                      {"miaozhun_p", &GameController::miaozhun_p},
                                                      {"shoot_p", &GameController::shoot_p},
                                                      {"skip", &GameController::skip}};
    for (const auto& [name, field] : controls) g.get()->*field = GameObject::Create(name, &hud->transform());
    // Awake turns the hints off in the tutorial; the script then addresses them by index, 0 to 6.
    for (std::size_t i = 0; i < g->tu.size(); ++i)
      g->tu[i] = GameObject::Create("tu" + std::to_string(i), &hud->transform());
    auto flight = GameObject::Create("cam_flight");
    auto end = GameObject::Create("cam_flight_end");
    end->transform().position(Vector3(0, 10, -20));
    g->cf = flight->AddComponent<CamFreshman>();
    g->cf->t = Ref<engine::Transform>(&end->transform());
  });
}

// Loads the tutorial scene for each test and records the analytics events, so that a test can
// check both the controller's state and what Next and Skip log.
class TutorialTest : public battle::testing::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The recorder is attached before the scene loads, so the step events of the opening are
    // caught as well.
    events_ = analytics::Agent::Current().AttachRecorder();
    RegisterTutorialScene();
    LoadScene("freshman_flow_test");
  }

  GameController& g() { return game(); }
  bool Active(const Ref<GameObject>& o) const { return o && o->activeSelf(); }
  bool Hint(int i) { return Active(g().tu[static_cast<std::size_t>(i)]); }

  // Runs the opening (start delay, camera flight, the short wait of step 1) up to step 2.
  void ToStep2() {
    // The three waits cover the start delay, the 3 s flight that ends step 0, and the short wait
    // of step 1, in which wait_time runs from about 0 down to -1.2. A failed ASSERT leaves this
    // helper, not the calling test.
    StepSeconds(1.05f);
    ASSERT_TRUE(hud().start);
    ASSERT_EQ(g().fresh_step, 0);
    StepSeconds(3.1f);
    ASSERT_EQ(g().fresh_step, 1);
    StepSeconds(1.3f);
    ASSERT_EQ(g().fresh_step, 2);
  }

  // Advances by Next from the current step to `step`, waiting out the freezes in real time.
  void NextTo(int step) {
    while (g().fresh_step < step) {
      const int before = g().fresh_step;
      // Steps 5 and 8 refuse Next within 1 s of real time after the freeze, so 1.05 s is enough to
      // get past the guard.
      if (before == 5 || before == 8) StepSeconds(1.05f);
      g().Next();
      // Without this check a refused Next would leave the step unchanged and the loop would not
      // end.
      ASSERT_EQ(g().fresh_step, before + 1);
    }
  }

  std::size_t StepEvents(const std::string& step) const {
    std::size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : events_->FindAll("Tutorial")) n += e.Param("type") == step;
    return n;
  }

  std::shared_ptr<analytics::Recorder> events_;
};

TEST_F(TutorialTest, TheOpeningRunsTheFlightThenTheShortWaitThenShowsTheFirstWayPoint) {
  Step();
  EXPECT_EQ(g().txt->text(), env().getGuidance(0));
  // One frame of 1/60 s has already run, so the total comes to 1.05 s.
  StepSeconds(1.05f - 1.f / 60.f);
  EXPECT_TRUE(hud().start);
  for (const auto& c : {g().skip, g().speed_p, g().zhuanwan_p, g().miaozhun_p, g().shoot_p}) EXPECT_FALSE(Active(c));
  EXPECT_FLOAT_EQ(hud().dian->alpha(), 0.01f);
  StepSeconds(2.8f);
  EXPECT_EQ(g().fresh_step, 0);  // the flight takes 3 s
  StepSeconds(0.3f);
  EXPECT_EQ(g().fresh_step, 1);
  EXPECT_EQ(StepEvents("step1"), 1u);
  // 0.8 s is short of the 1.2 s wait; the next 0.5 s brings the total to 1.3 s and passes it.
  StepSeconds(0.8f);
  EXPECT_EQ(g().fresh_step, 1);
  StepSeconds(0.5f);
  EXPECT_EQ(g().fresh_step, 2);
  EXPECT_TRUE(Active(g().skip));
  EXPECT_TRUE(Active(g().speed_p));
  EXPECT_TRUE(Active(g().p1));
  Step();
  EXPECT_EQ(g().txt->text(), env().getGuidance(2));
}

TEST_F(TutorialTest, TheWayPointsAdvanceByDistanceAndTheGearHintFollowsTheGear) {
  ToStep2();
  ShipController& me = *g().ship;
  // The hint shows for gears up to 2, so gear 3 hides it and gear 1 brings it back.
  me.dang = 3;
  Step();
  EXPECT_FALSE(Hint(0));
  me.dang = 1;
  Step();
  EXPECT_TRUE(Hint(0));

  me.transform().position(g().p1->transform().position() + Vector3(0.5f, 0, 0));
  Step();
  ASSERT_EQ(g().fresh_step, 3);
  EXPECT_FALSE(Hint(0));
  EXPECT_TRUE(Hint(1));
  EXPECT_TRUE(Active(g().zhuanwan_p));
  EXPECT_TRUE(Active(g().p2));
  EXPECT_FALSE(Active(g().p1));

  // 1.5 units is within the radius of 2 used for p2, though it would be too far for p1, whose
  // radius is 1.
  me.transform().position(g().p2->transform().position() + Vector3(0, 0, 1.5f));
  Step();
  ASSERT_EQ(g().fresh_step, 4);
  EXPECT_FALSE(Hint(1));
  EXPECT_TRUE(Hint(2));
  EXPECT_FALSE(Active(g().p2));
  EXPECT_EQ(me.dang, 1);
  ASSERT_TRUE(g().sp1);
  EXPECT_TRUE(g().sp1->gameObject().activeSelf());
  EXPECT_TRUE(g().sp1->item);  // registered as an enemy
  EXPECT_EQ(g().enemy_ships->size(), 1u);
}

TEST_F(TutorialTest, PassingTheShortWaitAndReachingTheWayPointInOneFrameAdvancesTwice) {
  StepSeconds(1.05f);
  StepSeconds(3.1f);
  ASSERT_EQ(g().fresh_step, 1);
  g().ship->transform().position(g().p1->transform().position());
  // At -1.3 the test for step 1 calls Next at once. The test for step 2 follows in the same frame
  // and finds the ship at distance 0 from p1, giving step 3.
  g().wait_time = -1.3f;  // the short wait is over at the next frame
  Step();
  EXPECT_EQ(g().fresh_step, 3);
}

TEST_F(TutorialTest, TheFreezesHoldAPressForOneSecondOfRealTime) {
  ToStep2();
  NextTo(5);
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  EXPECT_TRUE(Hint(5));
  // 0.9 s is inside the guard and the press is dropped; another 0.15 s makes 1.05 s and the press
  // counts. The time scale is 0 here, so the guard has to run on real time.
  StepSeconds(0.9f);
  g().Next();
  EXPECT_EQ(g().fresh_step, 5);
  StepSeconds(0.15f);
  g().Next();
  ASSERT_EQ(g().fresh_step, 6);
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  EXPECT_FLOAT_EQ(hud().dian->alpha(), 1.f);
  EXPECT_FALSE(Hint(5));

  g().Next();
  EXPECT_FLOAT_EQ(g().laaa->alpha(), 1.f);
  EXPECT_TRUE(Active(g().shoot_p));
  g().Next();
  ASSERT_EQ(g().fresh_step, 8);
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  // Entering step 8 stamps six_time afresh, so the wait already served in step 5 does not carry
  // over.
  g().Next();
  EXPECT_EQ(g().fresh_step, 8);
  StepSeconds(1.05f);
  g().Next();
  EXPECT_EQ(g().fresh_step, 9);
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  EXPECT_TRUE(Hint(4));
  EXPECT_TRUE(Active(g().miaozhun_p));
}

TEST_F(TutorialTest, ASinkingIsTheNextStepAndCountsNothing) {
  ToStep2();
  NextTo(10);
  ShipController& target = *g().sp1;
  const int slots = g().ship_count;
  // One point more than the remaining hit points sinks the target. In the tutorial die calls Next
  // and returns before it touches ship_count, s1 or the result.
  target.dam(target.hp + 1.f);
  EXPECT_EQ(g().fresh_step, 11);
  EXPECT_EQ(g().s1, 0);
  EXPECT_EQ(g().ship_count, slots);
  EXPECT_FALSE(g().Finished());
}

TEST_F(TutorialTest, TheLastStepMarksTheTutorialDoneAndNextPastItDoesNothing) {
  ToStep2();
  ASSERT_TRUE(env().Freshman());
  NextTo(11);
  EXPECT_FALSE(env().Freshman());
  EXPECT_EQ(StepEvents("step11"), 1u);
  // The rating panel opens through the WaitandRate coroutine, and the two checks place its delay
  // between 1.9 and 2.1 s.
  StepSeconds(1.9f);
  EXPECT_FALSE(Active(hud().rate_panel));
  StepSeconds(0.2f);
  EXPECT_TRUE(Active(hud().rate_panel));

  const std::size_t logged = events_->Count("Tutorial");
  // Next returns at the last step before it logs, so repeated calls add no events.
  for (int i = 0; i < 3; ++i) g().Next();
  EXPECT_EQ(g().fresh_step, 11);
  EXPECT_EQ(events_->Count("Tutorial"), logged);
  Step();
  EXPECT_EQ(g().txt->text(), env().getGuidance(11));
}

TEST_F(TutorialTest, SkipLogsEveryStepFromTheCurrentOneToTheLast) {
  ToStep2();
  NextTo(4);
  // Clearing drops the events logged on the way to step 4, leaving the eight that Skip writes for
  // steps 4 to 11.
  events_->Clear();
  g().Skip();
  ASSERT_EQ(events_->Count("Tutorial"), 8u);
  for (int n = 4; n <= 11; ++n) EXPECT_EQ(StepEvents("step" + std::to_string(n)), 1u) << n;
  EXPECT_EQ(StepEvents("step3"), 0u);
}

TEST_F(TutorialTest, AStepOutOfRangeShowsNoGuidanceAndStaysPut) {
  // One value above the range and one below it: the guidance is empty for both, and Next logs an
  // error and leaves the step as it was.
  for (int corrupt : {40, -1}) {
    g().fresh_step = corrupt;
    Step(1.f / 60.f, 2);
    EXPECT_EQ(g().txt->text(), "") << corrupt;
    g().Next();
    EXPECT_EQ(g().fresh_step, corrupt);
  }
  EXPECT_TRUE(log_.Contains("Tutorial step -1"));
}

}  // namespace
