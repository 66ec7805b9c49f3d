// The hangar on the menu scene as the game builds it: one finger turns the ship preview, a pinch
// zooms the camera, a tap flashes; the camera keeps its distance from the model's surface, the
// upgrade camera flies to its system's pose, the grey effect's texture size and the reveal of a
// bought ship.
#include <gtest/gtest.h>

#include <cmath>

#include "content/my_environment.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/render_material.h"
#include "engine/time.h"
#include "lobby/camera_effect.h"
#include "lobby/finger_listenner.h"
#include "lobby/hangar_camera.h"
#include "lobby/menu_test_fixture.h"
#include "lobby/ship_show.h"
#include "ui/event_system.h"
#include "ui/harness.h"

namespace lobby::testing {
namespace {

using S = MainUIStatus;
using Korvel::Constant::MyEnvironment;

class Hangar : public MenuTest {
 protected:
  MainButton& Start() {
    MainButton& menu = Launch();
    fingers = menu.GetComponent<FingerListenner>();
    EXPECT_TRUE(fingers);
    return menu;
  }
  // A screen point no widget covers, and one on the main page's shop button.
  engine::Vector2 Free() const { return {640.f, 40.f}; }
  engine::Vector2 OnButton() const {
    const engine::Vector3 p = ui::harness::Find("main_shop_button")->transform().position();
    const engine::Vector3 s = ui::harness::Find("UI Root")->GetComponent<ui::Root>()->uiCamera()->WorldToScreenPoint(p);
    return {s.x, s.y};
  }
  engine::Ref<FingerListenner> fingers;
};

TEST_F(Hangar, OneFingerTurnsThePreviewWhereNoWidgetTakesIt) {
  MainButton& menu = Start();
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  const float sens = MyEnvironment::GetInstance().Sensitivity();
  struct Row {
    const char* what;
    S state;
    bool on_button;
    bool lift_first;  // another finger lifts before the motion
    bool turns;
  };
  const Row rows[] = {
      {"free screen on the main page", S::MainPage, false, false, true},
      {"a finger that lands on a button", S::MainPage, true, false, false},
      {"the same finger on the shop's detail page", S::Shop_2, true, false, true},
      {"any finger lifted ends the turning", S::MainPage, false, true, false},
      {"another page", S::Shop_1, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    menu.Change(S::MainPage);
    menu.Change(row.state);
    Step();
    menu.velocity = engine::Vector3(0.f);
    fingers->OnFingerDown(0, row.on_button ? OnButton() : Free());
    if (row.lift_first) fingers->OnFingerUp();
    fingers->OnFingerMotion(0, {30.f, 20.f});
    if (row.turns) {
      EXPECT_FLOAT_EQ(menu.velocity.x, 20.f / h * 50.f * sens);
      EXPECT_FLOAT_EQ(menu.velocity.y, 30.f / w * 100.f * sens);
    } else {
      EXPECT_EQ(menu.velocity, engine::Vector3(0.f));
    }
    fingers->OnFingerUp();
    EXPECT_EQ(fingers->count, -10);
  }
}

TEST_F(Hangar, APinchZoomsOnlyOnTheMainPageAndTheShopShipAndNeverTurns) {
  MainButton& menu = Start();
  for (S state : {S::MainPage, S::Shop_2, S::Upgrade}) {
    SCOPED_TRACE(StatusName(state));
    menu.Change(S::MainPage);
    menu.Change(state);
    StepSeconds(0.1f);
    menu.cc->juli = 15.f;
    menu.velocity = engine::Vector3(0.f);
    ASSERT_TRUE(ui::harness::Pinch(60.f));
    EXPECT_EQ(menu.velocity, engine::Vector3(0.f)) << "two fingers turned the preview";
    if (state == S::Upgrade)
      EXPECT_EQ(menu.cc->juli, 15.f);
    else
      EXPECT_LT(menu.cc->juli, 15.f) << "spreading the fingers comes closer";
  }
}

TEST_F(Hangar, ZoomStaysBetweenFiveAndThirty) {
  MainButton& menu = Start();
  Step(0.1f);  // the zoom step is per frame time
  struct Row {
    float from, delta;
    int times;
    float to;
  };
  const Row rows[] = {{15.f, 6.f, 1, 14.4f}, {15.f, 400.f, 1, 14.f}, {6.f, 10.f, 5, 5.f}, {29.f, -10.f, 5, 30.f}};
  for (const Row& row : rows) {
    menu.cc->juli = row.from;
    for (int i = 0; i < row.times; ++i) menu.cc->Change(row.delta);
    EXPECT_NEAR(menu.cc->juli, row.to, 1e-4f) << row.from << " by " << row.delta;
  }
}

TEST_F(Hangar, TheCameraKeepsItsDistanceFromTheModelsSurface) {
  MainButton& menu = Start();
  gangkaichuan& camera = *menu.cc;
  for (float juli : {15.f, 8.f}) {
    camera.juli = juli;
    StepSeconds(0.1f);
    const engine::Vector3 p = camera.transform().position();
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(p, engine::Normalized(-p), hit, 100.f)) << "no model in the hangar";
    EXPECT_NEAR(engine::Distance(p, hit.point), juli, 1e-3f);
    EXPECT_NEAR(engine::Distance(camera.light->position(), hit.point), 0.f, 1e-3f);
  }
  // Nothing between it and the origin: it stays and only turns to the target.
  menu.ship->SetActive(false);
  camera.transform().position(engine::Vector3(0.f, 0.f, -200.f));
  camera.target->position(engine::Vector3(10.f, 0.f, 0.f));
  Step();
  EXPECT_EQ(camera.transform().position(), engine::Vector3(0.f, 0.f, -200.f));
  const engine::Vector3 to_target = engine::Normalized(camera.target->position() - camera.transform().position());
  EXPECT_NEAR(engine::Dot(camera.transform().forward(), to_target), 1.f, 1e-4f);
}

TEST_F(Hangar, ATapFlashesItsFramesOneAfterAnother) {
  Start();
  TapView& tap = *fingers->tap_view;
  ASSERT_EQ(tap.views.size(), 4u);
  fingers->OnTap({200.f, 300.f});
  EXPECT_TRUE(tap.views[0]->activeSelf());
  // Each frame shows for a little more than 0.05 s, one at a time, in order.
  int last = 0;
  for (int frame = 0; frame < 20 && tap.enabled(); ++frame) {
    int shown = 0, which = -1;
    for (int i = 0; i < 4; ++i)
      if (tap.views[static_cast<std::size_t>(i)]->activeSelf()) ++shown, which = i;
    EXPECT_LE(shown, 1) << "frame " << frame;
    if (which >= 0) {
      EXPECT_GE(which, last);
      last = which;
    }
    Step(0.03f);
  }
  EXPECT_EQ(last, 3);
  EXPECT_FALSE(tap.enabled());
  for (const auto& v : tap.views) EXPECT_FALSE(v->activeSelf());
}

TEST(CameraEffect, TheGreyTextureTakesTheNearestPowerOfTwoTiesUp) {
  const std::pair<int, int> rows[] = {{1080, 1024}, {1536, 2048}, {3, 4}, {700, 512}, {1, 1}, {720, 512}};
  for (auto [screen, texture] : rows) EXPECT_EQ(CameraEffect::Linear(screen), texture) << screen;
}

TEST_F(Hangar, TheUpgradeCameraFliesToItsSystemsPoseTheShortWay) {
  MainButton& menu = Start();
  UpgradeCm& cam = *menu.cm2;
  ASSERT_GE(cam.cams.size(), 4u);
  menu.Change(S::Upgrade);
  StepSeconds(1.5f);
  // Already at the pose: half a second, starting halfway.
  cam.onsystemchange(0);
  EXPECT_FLOAT_EQ(cam.time, 0.5f);
  // A pose ten or more units away takes a second; a turn past 180 degrees goes the short way.
  cam.cams[2]->position(cam.transform().position() + engine::Vector3(12.f, 0.f, 0.f));
  cam.transform().eulerAngles(engine::Vector3(0.f, 350.f, 0.f));
  cam.cams[2]->eulerAngles(engine::Vector3(0.f, 10.f, 0.f));
  cam.onsystemchange(2);
  EXPECT_FLOAT_EQ(cam.time, 1.f);
  EXPECT_NEAR(cam.fb.y, -10.f, 1e-3f);
  StepSeconds(1.2f);
  EXPECT_NEAR(engine::Distance(cam.transform().position(), cam.cams[2]->position()), 0.f, 1e-3f);
  // Outside the upgrade page it follows the hangar camera.
  menu.Change(S::MainPage);
  Step();
  EXPECT_EQ(cam.transform().position(), menu.cc->transform().position());
}

TEST_F(Hangar, ABoughtShipIsRevealedOnItsDetailPage) {
  MainButton& menu = Start();
  MyEnvironment::GetInstance().shop_ship = 2;
  menu.Change(S::Shop_1);
  menu.Change(S::Shop_2);
  Step();
  auto show = menu.shop_ship->GetComponent<ShipShow>();
  ASSERT_TRUE(show);
  ASSERT_FALSE(show->m.empty());
  EXPECT_EQ(show->m[0]->GetFloat("_have"), 0.f);
  // The starting ship, and any ship off the detail page, are not revealed.
  show->add_ship("ship_ca_01");
  EXPECT_FALSE(show->tp);
  show->add_ship("ship_ca_02");
  ASSERT_TRUE(show->tp);
  EXPECT_FLOAT_EQ(show->m[0]->GetFloat("_SpecularZ"), show->l * 0.5f);
  Step(0.1f);
  EXPECT_NEAR(show->m[0]->GetFloat("_SpecularZ"), show->l * 0.5f - 2.f, 1e-3f);
  StepSeconds((show->l * 0.5f + 10.f) / 20.f + 0.2f);
  EXPECT_FALSE(show->tp);
  EXPECT_EQ(show->m[0]->GetFloat("_have"), 1.f);
}

}  // namespace
}  // namespace lobby::testing
