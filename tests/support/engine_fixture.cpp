/*
 * Gives a test its own engine, preference store and fixed clock, and puts the process-wide state
 * back afterwards. The constructor resets statics first, installs clock and store, then builds the
 * engine that the step methods drive.
 */
#include "tests/support/engine_fixture.h"

#include "engine/local_clock.h"
#include "engine/reset.h"

namespace naval::testing {

EngineHarness::EngineHarness(engine::EngineSettings settings) {
  engine::StaticReset::ResetAll();
  // Tests never read the wall clock: 2026-06-01 12:00 local.
  engine::LocalClock::SetFixed(kDefaultLocalTicks);
  prefs_ = engine::PrefStore::OpenMemory();
  engine::PlayerPrefs::SetStore(prefs_.get());
  // Kept as a plain pointer: the harness does not delete the engine but replaces it through
  // Engine::Reset.
  engine_ = &engine::Engine::Reset(std::move(settings));
}

EngineHarness::~EngineHarness() {
  // Unload everything (OnDestroy runs) while the store still exists, then reset statics.
  engine::Engine::Reset();
  engine::StaticReset::ResetAll();
  engine::LocalClock::Set(nullptr);
  // Detached before the store is freed, so PlayerPrefs does not keep a dangling pointer.
  engine::PlayerPrefs::SetStore(nullptr);
  prefs_.reset();
}

void EngineHarness::UsePrefs(std::unique_ptr<engine::PrefStore> store) {
  prefs_ = std::move(store);
  engine::PlayerPrefs::SetStore(prefs_.get());
}

void EngineHarness::Step(float dt, int frames) {
  for (int i = 0; i < frames; ++i) engine_->Step(dt);
}

void EngineHarness::StepSeconds(float seconds, float fps) { engine_->Run(seconds, fps); }

void EngineHarness::LoadScene(const std::string& name, float dt) {
  engine_->LoadScene(name);
  engine_->Step(dt);
}

}  // namespace naval::testing
