/*
 * Drives a two-mode rig from Update by alternating timed phases, with shuttle mode winning if both
 * flags are set. Each phase that ends draws the length of the next one and, where motion follows,
 * a new random rate and direction. Missing markers or a missing arm are logged once in Start and
 * then skipped.
 */
#include "battle/camer_simulate.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"

namespace {
void Fault(const engine::Component& c, const char* what) {
  engine::Log::Error("battle", "CamerSimulate on \"" + c.gameObject().name() + "\": " + what);
}
}  // namespace

float CamerSimulate::RandomSigned(float lo, float hi) {
  // Two draws, magnitude first and sign second; changing their order changes the results of a
  // seeded run.
  float v = engine::Random::Range(lo, hi);
  if (engine::Random::Range(0, 100) % 2 == 0) v = -v;
  return v;
}

void CamerSimulate::randomTime() { time = engine::Random::Range(kMinPhase, kMaxPhase); }
void CamerSimulate::randomXuanzhuanTime() { xuanzhuan_time = engine::Random::Range(kMinPhase, kMaxPhase); }

void CamerSimulate::Start() {
  if (!target) target = engine::Ref<engine::Transform>(&transform());
  if (move) {
    if (left && right) {
      engine::Vector3 p = target->position();
      // The left marker is the low z end and the right marker the high one, which the sign tests
      // in Shuttle rely on.
      p.z = engine::Random::Range(left->position().z + kMargin, right->position().z - kMargin);
      target->position(p);
    } else {
      Fault(*this, "shuttle mode needs both end markers left and right; the shuttle stays still.");
    }
  }
  if ((move || xuanzhuan) && !jixieshou) Fault(*this, "no arm jixieshou set; nothing swings.");
  // The shuttle begins paused; with time still 0, the first Update ends that pause and draws a
  // run.
  stop = true;
}

void CamerSimulate::Update() {
  const float dt = engine::Time::deltaTime();
  if (move) {
    Shuttle(dt);
  } else if (xuanzhuan) {
    SwingOnly(dt);
  }
}

void CamerSimulate::Swing(float dt) {
  if (jixieshou) jixieshou->eulerAngles(jixieshou->eulerAngles() + engine::Vector3(0.f, xuanzhuan_speed * dt, 0.f));
}

void CamerSimulate::Shuttle(float dt) {
  if (stop) {
    Swing(dt);
    time -= dt;
    if (time <= 0.f) {
      stop = false;
      randomTime();
      speed.z = RandomSigned(kMinShuttle, kMaxShuttle);
    }
    return;
  }
  if (!target || !left || !right) return;
  target->position(target->position() + speed * dt);
  if (speed.z > 0.f) {
    const engine::Vector3 end = right->position();
    if (engine::Distance(target->position(), end) < kMargin) {
      // The shuttle is put back kMargin short of the marker, so the next run does not start beyond
      // it.
      target->position(end - engine::Vector3(0.f, 0.f, kMargin));
      // Zero makes the countdown below end the run in this same frame.
      time = 0.f;
    }
  } else {
    const engine::Vector3 end = left->position();
    if (engine::Distance(target->position(), end) < kMargin) {
      target->position(end + engine::Vector3(0.f, 0.f, kMargin));
      time = 0.f;
    }
  }
  time -= dt;
  if (time <= 0.f) {
    stop = true;
    randomTime();
    xuanzhuan_speed = RandomSigned(kMinSwing, kMaxSwing);
  }
}

void CamerSimulate::SwingOnly(float dt) {
  xuanzhuan_time -= dt;
  if (!stop_xuanzhuan) {
    Swing(dt);
    if (xuanzhuan_time <= 0.f) {
      stop_xuanzhuan = true;
      randomXuanzhuanTime();
    }
  } else if (xuanzhuan_time <= 0.f) {
    stop_xuanzhuan = false;
    randomXuanzhuanTime();
    // The rate is drawn as the pause ends, so each later swing gets its own speed and direction.
    xuanzhuan_speed = RandomSigned(kMinSwing, kMaxSwing);
  }
}
