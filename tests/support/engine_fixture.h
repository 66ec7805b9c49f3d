#pragma once
// A fresh engine per test: in-memory preferences, process-wide statics reset, frames stepped by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace naval::testing {

// Builds a fresh engine and store; the destructor tears both down and resets every static.
class EngineHarness {
 public:
  // Local clock of every test unless it sets its own: 2026-06-01 12:00.
  static constexpr std::int64_t kDefaultLocalTicks = 639'159'120'000'000'000;
  explicit EngineHarness(engine::EngineSettings settings = {});
  ~EngineHarness();
  EngineHarness(const EngineHarness&) = delete;
  EngineHarness& operator=(const EngineHarness&) = delete;

  engine::Engine& engine() { return *engine_; }
  engine::PrefStore& prefs() { return *prefs_; }
  // Replaces the preference store (e.g. by a file store for a restart test).
  void UsePrefs(std::unique_ptr<engine::PrefStore> store);

  void Step(float dt = 1.f / 60.f, int frames = 1);
  void StepSeconds(float seconds, float fps = 60.f);
  // Requests the scene and steps the one frame that loads it.
  void LoadScene(const std::string& name, float dt = 1.f / 60.f);

 private:
  engine::Engine* engine_;
  std::unique_ptr<engine::PrefStore> prefs_;
};

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override { harness_ = std::make_unique<EngineHarness>(Settings()); }
  void TearDown() override { harness_.reset(); }
  virtual engine::EngineSettings Settings() const { return {}; }

  EngineHarness& harness() { return *harness_; }
  engine::Engine& engine() { return harness_->engine(); }
  void Step(float dt = 1.f / 60.f, int frames = 1) { harness_->Step(dt, frames); }
  void StepSeconds(float seconds, float fps = 60.f) { harness_->StepSeconds(seconds, fps); }
  void LoadScene(const std::string& name) { harness_->LoadScene(name); }

  engine::LogCapture log_;

 private:
  std::unique_ptr<EngineHarness> harness_;
};

}  // namespace naval::testing
