// The tutorial battle's script: twelve steps, 0 to 11, each with its guidance line. The triggers of
// most steps sit in other components (camera flight, camera rig, HUD, gun, sinkings), which call
// Next; the frame step below handles the start delay and the three steps tested by position.
#include <algorithm>
#include <string>

#include "battle/cam_freshman.h"
#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "content/my_environment.h"
#include "core/flurry_logger.h"
#include "core/game_object_extension.h"
#include "core/singleton.h"
#include "core/ui_button_listenner.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/time.h"

using engine::GameObject;
using engine::Ref;

namespace {

void Show(const Ref<GameObject>& g) {
  if (g) UIButtonListenner::on(g);
}

void Hide(const Ref<GameObject>& g) {
  if (g) UIButtonListenner::off(g);
}

FlurryLogger& Analytics() { return Zb::Qn::Singleton<FlurryLogger>::Instance(); }

// Within this much real time of a freeze, a press does not end steps 5 and 8.
constexpr float kFreezeGuard = 1.f;

}  // namespace

bool GameController::OnMessage(std::string_view method, const engine::Value& arg) {
  if (method == "Next") {
    Next();
    return true;
  }
  return Component::OnMessage(method, arg);
}

std::string GameController::Guidance(int step) const {
  if (step < 0 || step > kLastStep || !environment) return {};
  return environment->getGuidance(step);
}

void GameController::ShowHint(int i, bool show) {
  if (i < 0 || i >= static_cast<int>(tu.size())) {
    engine::Log::Error("battle", "The tutorial has no hint " + std::to_string(i) + ".");
    return;
  }
  if (show)
    Show(tu[static_cast<std::size_t>(i)]);
  else
    Hide(tu[static_cast<std::size_t>(i)]);
}

void GameController::TutorialStep() {
  const float dt = engine::Time::deltaTime();
  if (txt) txt->text(Guidance(fresh_step));

  if (wait_time > 0.f) {
    wait_time -= dt;
    if (wait_time <= 0.f) {
      if (cf) cf->go();
      if (ui) ui->GameStart();
      Hide(skip);
      Hide(speed_p);
      Hide(zhuanwan_p);
      Hide(miaozhun_p);
      Hide(shoot_p);
      if (ui && ui->dian) ui->dian->alpha(0.01f);
    }
    return;
  }

  // Each test reads the step the one before it left, so two steps may pass in one frame.
  if (fresh_step == 1) {
    if (wait_time > -1.2f)
      wait_time -= dt;
    else
      Next();
  }
  if (fresh_step == 2 && ship) {
    // The gear hint stays up until the player has put the ship to full speed.
    const Ref<GameObject>& hint = tu[0];
    if (hint) {
      const bool want = ship->dang <= 2;
      if (hint->activeSelf() != want) ShowHint(0, want);
    }
    if (p1 && engine::Distance(ship->transform().position(), p1->transform().position()) < 1.f) Next();
  }
  if (fresh_step == 3 && ship && p2 &&
      engine::Distance(ship->transform().position(), p2->transform().position()) < 2.f)
    Next();
}

void GameController::Next() {
  if (fresh_step == kLastStep) return;  // the last step is final
  if (fresh_step < 0 || fresh_step > kLastStep) {
    engine::Log::Error("battle", "Tutorial step " + std::to_string(fresh_step) + " is outside 0 to " +
                                     std::to_string(kLastStep) + "; the tutorial stays where it is.");
    return;
  }
  if ((fresh_step == 5 || fresh_step == 8) && engine::Time::realtimeSinceStartup() - six_time < kFreezeGuard) return;
  fresh_step += 1;
  Analytics().Tutorial("step" + std::to_string(fresh_step));
  if (txt) txt->text(Guidance(fresh_step));
  EnterStep(fresh_step);
}

void GameController::EnterStep(int step) {
  switch (step) {
    case 2:
      Show(skip);
      Show(speed_p);
      Show(p1);
      break;
    case 3:
      ShowHint(0, false);
      ShowHint(1, true);
      Show(zhuanwan_p);
      Show(p2);
      Hide(p1);
      break;
    case 4:
      ShowHint(1, false);
      ShowHint(2, true);
      Hide(p2);
      if (ship) {
        ship->dang = 1;
        ship->velocity = engine::Vector3(0.f);
        if (auto rb = ship->GetComponent<engine::Rigidbody>()) rb->velocity(engine::Vector3(0.f));
      }
      if (sp1) {
        GameObjectExtension::SetActiveRecursive(Ref<GameObject>(sp1->gameObject()), true);
        sp1->Init(2);
      }
      break;
    case 5:
      ShowHint(2, false);
      ShowHint(5, true);
      engine::Time::timeScale(0.f);
      six_time = engine::Time::realtimeSinceStartup();
      break;
    case 6:
      engine::Time::timeScale(1.f);
      if (ui && ui->dian) ui->dian->alpha(1.f);
      ShowHint(5, false);
      break;
    case 7:
      ShowHint(3, true);
      if (laaa) laaa->alpha(1.f);
      Show(shoot_p);
      break;
    case 8:
      ShowHint(6, true);
      ShowHint(3, false);
      six_time = engine::Time::realtimeSinceStartup();
      engine::Time::timeScale(0.f);
      break;
    case 9:
      ShowHint(6, false);
      ShowHint(4, true);
      Show(miaozhun_p);
      engine::Time::timeScale(1.f);
      break;
    case 10:
      ShowHint(4, false);
      break;
    case kLastStep:
      StartCoroutine(WaitandRate(kRateDelay), "WaitandRate");
      if (environment) environment->NoviceguidanceFinish();
      break;
    default:
      break;
  }
}

void GameController::Skip() {
  for (int n = std::max(fresh_step, 0); n <= kLastStep; ++n) Analytics().Tutorial("step" + std::to_string(n));
}
