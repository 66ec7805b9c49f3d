#pragma once
// Menu tests: a fresh engine with the game's scenes registered, booted from "Loading" as the
// game is launched, with the host's calls recorded and clicks going through the UI harness.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assets/scenes/battle_scenes.h"
#include "assets/scenes/menu_scenes.h"
#include "assets/scenes/online_scenes.h"
#include "content/level_info.h"
#include "content/my_environment.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "host/activity.h"
#include "lobby/lobby_link.h"
#include "net/app.h"
#include "net/in_process.h"
#include "server/clock.h"
#include "server/server.h"
#include "server/settings.h"
#include "lobby/main_button.h"
#include "online/entity_types.h"
#include "tests/support/engine_fixture.h"
#include "ui/harness.h"

namespace lobby::testing {

class MenuTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    assets::RegisterMenuScenes();
    assets::RegisterBattleScenes();
    assets::RegisterOnlineScenes();
    online::RegisterEntityTypes();
  }

  // Launch: "Loading" without parameters, its 3 s, the menu scene and its 1 s start.
  MainButton& Launch() {
    LoadScene("Loading");
    StepSeconds(3.2f);
    StepSeconds(1.2f);
    EXPECT_TRUE(MainButton::instance) << engine::SceneManager::GetActiveSceneName();
    return *MainButton::instance;
  }
  std::string Scene() const { return engine::SceneManager::GetActiveSceneName(); }
  bool Click(const std::string& name) {
    const bool ok = ui::harness::Click(name);
    EXPECT_TRUE(ok) << name << ": " << ui::harness::LastError();
    StepSeconds(0.6f);  // clicks closer than half a second count as one
    return ok;
  }
  host::Activity& Host() { return host::Activity::Current(); }
};

// The same, with the development server in the process on a simulated clock that follows the
// game's, and the online client's logic run at each physics step.
class OnlineMenuTest : public MenuTest {
 protected:
  server::SimClock clock;
  server::Settings settings = server::FastSettings();
  std::unique_ptr<server::Server> srv;

  // Levels 1 to 4 won and the newcomer guidance done: the online road is open.
  static void OnlineUnlocked() {
    auto& env = Korvel::Constant::MyEnvironment::GetInstance();
    env.NoviceguidanceFinish();
    for (int n = 1; n <= 4; ++n) {
      Korvel::Info::LevelInfo* l = env.getLevel(n);
      l->have = l->complete = 1;
      l->save();
    }
  }

  void SetUp() override {
    MenuTest::SetUp();
    net::AppSettings client;
    client.own_thread = false;
    client.clock = [] { return static_cast<double>(engine::Time::unscaledTime()); };
    assets::SetClientSettings(client);
    hook_ = engine().AddHook(engine::FramePhase::EndFrame, [this] {
      if (!srv) srv = std::make_unique<server::Server>(settings, ":memory:", clock);
      if (!attached_ && net::App::present()) {
        attached_ = true;
        net::App::setConnector([this]() -> std::shared_ptr<net::ClientLink> {
          net::InProcessPair pair = net::MakeInProcessPair();
          srv->accept(pair.server);
          return pair.client;
        });
      }
      srv->advance(clock, static_cast<double>(engine::Time::unscaledDeltaTime()));
    });
  }
  void TearDown() override {
    engine().RemoveHook(hook_);
    net::App::Destroy();
    if (srv) srv->shutdown();
    srv.reset();
    MenuTest::TearDown();
  }
  // Launch, then play on until the account is in the lobby with its ship list.
  MainButton& LaunchOnline() {
    MainButton& menu = Launch();
    for (int i = 0; i < 60 * 30 && !(lobby::LobbyAccount() && menu.ship_num > 0); ++i) Step();
    if (!lobby::LobbyAccount()) {
      std::string log;
      for (const auto& e : log_.Entries()) log += e.channel + ": " + e.message + "\n";
      ADD_FAILURE() << "not in the lobby; the log:\n" << log;
    }
    return menu;
  }

 private:
  int hook_ = 0;
  bool attached_ = false;
};

}  // namespace lobby::testing
