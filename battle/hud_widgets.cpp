/*
 * Buff, TimeToClose and DestroyIcon load a timer in their start call, count it down in Update and
 * then hide, while Condition and daojishi keep no timer of their own and read the turret, the
 * launcher or the battle clock. The two that hide by alpha disable just their component and leave
 * the object active. Buff deactivates its object with all children, so on() has to wake the whole
 * tree again.
 */
#include "battle/hud_widgets.h"

#include <cmath>

#include "battle/game_controller.h"
#include "battle/paota.h"
#include "battle/torpedo_controller.h"
#include "core/audio_manager.h"
#include "core/game_object_extension.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"

namespace {

void SetTree(engine::Component& c, bool state) {
  GameObjectExtension::SetActiveRecursive(engine::Ref<engine::GameObject>(c.gameObject()), state);
}

engine::Ref<ui::Sprite> FirstChildSprite(engine::Component& c) {
  if (c.transform().childCount() == 0) return {};
  return c.transform().GetChild(0).gameObject().GetComponent<ui::Sprite>();
}

}  // namespace

// --- Buff ---

void Buff::Awake() { pic = GetComponent<ui::Sprite>(); }

void Buff::on(int tt) {
  time = t = static_cast<float>(tt);
  if (!gameObject().activeSelf()) SetTree(*this, true);
}

void Buff::die() { SetTree(*this, false); }

void Buff::Update() {
  t -= engine::Time::deltaTime();
  if (t <= 0.f) {
    SetTree(*this, false);
    return;
  }
  if (pic && time > 0.f) pic->fillAmount(t / time);
}

// --- TimeToClose ---

void TimeToClose::Awake() {
  if (!txt) txt = GetComponentInChildren<ui::Label>(true);
  ui = GetComponent<ui::Sprite>();
}

void TimeToClose::On(const std::string& s) {
  t = time;
  text = s;
  if (txt) txt->text(s);
  enabled(true);
  if (ui) ui->alpha(1.f);
}

void TimeToClose::Update() {
  t -= engine::Time::deltaTime();
  // A notice that was not started yet has t = 0, so its first Update hides it here.
  if (t <= 0.f) {
    if (ui) ui->alpha(0.01f);
    enabled(false);
  }
}

// --- Condition ---

void Condition::Awake() { context = FirstChildSprite(*this); }

void Condition::Update() {
  if (!p && !tor) {
    SetTree(*this, false);
    return;
  }
  bool ready = false;
  float fill = 1.f;
  if (p) {
    // Ready needs a finished reload and f at exactly 0: a loaded turret with f = 3 keeps the
    // not-ready colour over a full gauge.
    ready = p->f == 0.f && p->time <= 0.f;
    if (p->time > 0.f && p->reload_time > 0.f) fill = 1.f - p->time / p->reload_time;
  } else {
    ready = tor->pd();
    if (tor->time > 0.f && tor->interval > 0.f) fill = 1.f - tor->time / tor->interval;
  }
  if (context) {
    context->color(ready ? d : e);
    context->fillAmount(fill);
  }
}

// --- DestroyIcon ---

void DestroyIcon::Awake() {
  ts = GetComponent<ui::TweenScale>();
  icon = GetComponent<ui::Sprite>();
  if (icon) icon->alpha(0.f);
  if (ts) ts->enabled(false);
  enabled(false);
}

void DestroyIcon::go() {
  t = time;
  if (ts) {
    ts->ResetToBeginning();
    ts->PlayForward();
  }
  if (icon) icon->alpha(1.f);
  enabled(true);
}

void DestroyIcon::Update() {
  t -= engine::Time::deltaTime();
  if (t <= 0.f) {
    enabled(false);
    if (icon) icon->alpha(0.f);
    return;
  }
  if (t < 1.f && icon) icon->alpha(t);
}

// --- daojishi ---

void daojishi::Start() {
  game = GameController::instance;
  txt = GetComponent<ui::Label>();
  if (game && game->ai) gameObject().SetActive(false);
}

void daojishi::Update() {
  if (!game) return;
  if (game->time < 0.f) {
    // A clock of -9.5 gives 9 and -0.5 gives 0; -10 gives 10, which is left blank.
    const int n = static_cast<int>(std::floor(-game->time));
    if (txt) txt->text(n > 9 ? std::string() : std::to_string(n));
    return;
  }
  // The enabled(false) below ends the updates, so the start sound is asked for once and not every
  // frame.
  if (auto audio = AudioManager::Instance()) audio->GameStart();
  if (txt) txt->text("GO");
  if (auto fade = GetComponent<ui::TweenAlpha>()) fade->enabled(true);
  enabled(false);
}

// --- daojishi2 ---

void daojishi2::Awake() {
  text = GetComponent<ui::Label>();
  if (!text) {
    engine::Log::Error("ui", "daojishi2 on " + gameObject().name() + " has no label");
    engine::Destroy(this);
  }
}

void daojishi2::OnEnable() {
  t = 5.f;
  if (text) text->text("5");
}

void daojishi2::Update() {
  t -= engine::Time::deltaTime();
  // Adding 0.99 before the floor shows a begun second in full: 3.98 left reads 4, while exactly 5
  // still reads 5.
  if (text) text->text(std::to_string(static_cast<int>(std::floor(t + 0.99f))));
}
