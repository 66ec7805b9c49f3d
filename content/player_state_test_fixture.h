#pragma once
// Player-state tests: a fresh engine and store, a fixed local clock, recorded analytics and the
// default recording host activity. The player state is made on the first env().
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/agent.h"
#include "analytics/recorder.h"
#include "content/my_environment.h"
#include "content/my_util.h"
#include "core/file_utils.h"
#include "engine/local_clock.h"
#include "engine/reset.h"
#include "host/activity.h"
#include "net/app.h"
#include "net/transport.h"
#include "tests/support/engine_fixture.h"

namespace Korvel::Constant::testing {

class PlayerStateTest : public naval::testing::EngineFixture {
 protected:
  // 2024-03-10 00:00 local time, in ticks.
  static constexpr std::int64_t kMarch10 = 638'456'256'000'000'000;
  static constexpr std::int64_t kAfternoon = kMarch10 + 14 * MyUtil::kTicksPerHour + 1234;

  void SetUp() override {
    EngineFixture::SetUp();
    Rewire();
  }

  MyEnvironment& env() { return MyEnvironment::GetInstance(); }
  FileUtils& store() { return FileUtils::getInstance(); }
  host::Activity& activity() { return host::Activity::Current(); }
  analytics::Recorder& analytics() { return *analytics_; }

  std::optional<std::string> Stored(std::string_view key) { return store().ReadFile(key); }
  std::vector<std::string> Keys() { return engine::PlayerPrefs::Store().Keys(); }

  // A new process on the same store: every static is reset, the store is kept.
  void Restart() {
    engine::StaticReset::ResetAll();
    Rewire();
  }

  // A connected lobby account as the player entity; remote calls land in the returned transport.
  std::shared_ptr<net::RecordingTransport> ConnectPlayer() {
    net::App::Create();
    auto transport = std::make_shared<net::RecordingTransport>();
    net::App::setTransport(transport);
    net::App::addEntity(std::make_unique<net::Entity>(7, "Account"));
    net::App::setPlayer(7);
    return transport;
  }

  std::int64_t now_ = kAfternoon;

 private:
  // What a reset puts back to the process defaults: the test clock and the analytics recorder.
  void Rewire() {
    engine::LocalClock::Set([this] { return now_; });
    analytics_ = analytics::Agent::Current().AttachRecorder();
  }

  std::shared_ptr<analytics::Recorder> analytics_;
};

}  // namespace Korvel::Constant::testing
