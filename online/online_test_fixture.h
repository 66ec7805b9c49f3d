#pragma once
// Online client tests: a fresh engine, the game's client objects with the client's logic driven
// by the physics step, a recording connection, and the server's messages applied by hand the way
// the network client applies them (create with the first properties unnotified then the
// initialisation call, property changes with notify, method calls, places, control, world).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/scenes/online_scenes.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "net/app.h"
#include "net/event.h"
#include "net/event_recorder.h"
#include "net/in_process.h"
#include "net/messages.h"
#include "net/transport.h"
#include "online/client_app.h"
#include "online/e_game_object.h"
#include "online/entity_types.h"
#include "tests/support/engine_fixture.h"

namespace online::testing {

// The server's ends of the client's connections, driven by the test.
struct Wire {
  std::vector<std::shared_ptr<net::ServerEndpoint>> ends;
  net::InProcessNetwork network{[this](std::shared_ptr<net::ServerEndpoint> end) { ends.push_back(std::move(end)); }};

  // The newest connection; none before the first.
  net::ServerEndpoint* last() { return ends.empty() ? nullptr : ends.back().get(); }
  // What the client sent on the newest connection since the last call.
  std::vector<net::msg::ClientMessage> take() { return last() ? last()->receive(1000) : std::vector<net::msg::ClientMessage>{}; }
  void send(const net::msg::ServerMessage& m) {
    if (last()) last()->send(m);
  }
};

class OnlineTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    for (const char* scene : {"Loading", "test"})
      if (!engine::Engine::HasScene(scene)) engine::Engine::RegisterScene(scene, [] {});
    assets::RegisterOnlineScenes();
    online::RegisterEntityTypes();
    Listen();
  }
  void TearDown() override {
    net::Event::deregisterIn(this);
    EngineFixture::TearDown();
  }

  // Records the client's "login" and "reLoginBaseapp" as the network side would take them.
  void Listen() {
    const net::Owner me{this, "OnlineTest"};
    net::Event::registerInRaw("login", me, "login", [this](const net::Args& args) {
      logins.push_back(args);
      login_times.push_back(engine::Time::time());
    });
    net::Event::registerInRaw("reLoginBaseapp", me, "reLoginBaseapp", [this](const net::Args&) { ++relogins; });
  }

  // The client objects of the game, started (one frame stepped), the client's logic on the
  // engine's clock and its logins going to `wire`.
  ClientApp& StartClient() {
    net::AppSettings settings;
    settings.own_thread = false;
    settings.clock = [] { return static_cast<double>(engine::Time::realtimeSinceStartup()); };
    engine::Ref<ClientApp> client = assets::BuildOnlineClient(settings, wire.network.connector());
    Step(0.02f);
    return *client;
  }

  // An open connection whose remote calls are recorded.
  std::shared_ptr<net::RecordingTransport> Open() {
    auto t = std::make_shared<net::RecordingTransport>();
    net::App::setTransport(t);
    return t;
  }

  // --- The server's messages, applied as the client applies them ---
  EGameObject& Create(std::int32_t id, std::string_view type, bool player, engine::ValueMap properties = {}) {
    net::Entity* e = net::App::createEntity(type, id);
    EXPECT_NE(e, nullptr) << type << " " << id;
    for (const auto& [name, value] : properties) e->setProperty(name, value, false);
    if (player) net::App::setPlayer(id);
    e->onInit();
    return *dynamic_cast<EGameObject*>(e);
  }
  void Set(std::int32_t id, std::string_view name, engine::Value value) {
    net::App::findEntity(id)->setProperty(name, std::move(value));
  }
  bool Call(std::int32_t id, std::string_view method, net::Args args = {}) {
    return net::App::findEntity(id)->callMethod(method, args);
  }
  void EnterWorld(std::int32_t id) {
    net::Entity* e = net::App::findEntity(id);
    e->inWorld(true);
    e->onEnterWorld();
    net::Event::fireOut("onEnterWorld", {engine::Value(e->ref())});
  }
  void LeaveWorld(std::int32_t id) {
    net::Entity* e = net::App::findEntity(id);
    net::Event::fireOut("onLeaveWorld", {engine::Value(e->ref())});
    e->onLeaveWorld();
    e->inWorld(false);
  }
  void Place(std::int32_t id, const engine::Vector3& position, const engine::Vector3& direction, bool jump) {
    net::Entity* e = net::App::findEntity(id);
    e->position(position);
    e->direction(direction);
    net::Event::fireOut(jump ? "set_position" : "updatePosition", {engine::Value(e->ref())});
    net::Event::fireOut("set_direction", {engine::Value(e->ref())});
  }
  void Control(std::int32_t id, bool controlled) {
    net::Entity* e = net::App::findEntity(id);
    e->isControlled(controlled);
    net::Event::fireOut("onControlled", {engine::Value(e->ref()), engine::Value(controlled)});
  }
  void Drop() {
    if (auto t = net::App::transport()) t->close();
    net::Event::fireAll("onDisableConnect");
  }
  const std::string& Scene() { return engine::Engine::Current().sceneName(); }

  Wire wire;
  std::vector<net::Args> logins;
  std::vector<float> login_times;
  int relogins = 0;
};

}  // namespace online::testing
