/*
 * Runs the online client from start to teardown. initKBEngine claims the single instance, loads or
 * makes the account and starts the network client; after that Update picks the connected or the
 * disconnected path on each frame. Connected asks for the kind of player entity that is wanted and
 * then sends pending reports, while Disconnected counts down to the next login. The main thread
 * copies the network delay into an atomic, which is what the client thread reads.
 */
#include "online/client_app.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "battle/game_controller.h"
#include "content/level_info.h"
#include "content/my_environment.h"
#include "core/common.h"
#include "core/file_utils.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "library/storage/date_time.h"
#include "net/event.h"
#include "online/account.h"
#include "online/avatar.h"
#include "online/credentials.h"
#include "online/entity_types.h"
#include "online/world.h"

using Korvel::Constant::MyEnvironment;

engine::Ref<ClientApp> ClientApp::instance;

namespace {

constexpr std::string_view kChannel = "online";
constexpr int kNeverSleep = -1;

// A static reset drops the handle, so the next client to start finds it empty and becomes the live
// one.
const engine::StaticResetter kReset("ClientApp", [] { ClientApp::instance = nullptr; });

// The player state's network_delay as the client thread may read it.
std::atomic<std::int32_t> g_delay{0};

bool InBattleScene() { return engine::SceneManager::GetActiveSceneName() == "ri"; }

// The player entity as its lobby or battle class. Each class has one fixed server type name, so
// the name rules out the other kind before the (dearer) dynamic_cast looks.
Account* AsAccount(net::Entity* e) { return e != nullptr && e->isAccount() ? dynamic_cast<Account*>(e) : nullptr; }
Avatar* AsAvatar(net::Entity* e) { return e != nullptr && e->isAvatar() ? Avatar::Of(e) : nullptr; }

}  // namespace

std::string ClientApp::randString() { return online::RandomCredential(); }

void ClientApp::Awake() {
  if (!MyEnvironment::GetInstance().getHigh()) {
    // No network client, no login and no delivery of main-thread events on this tier, so
    // nothing is queued for a delivery that never comes.
    net::Event::outDelivery(false);
    gameObject().SetActive(false);
    return;
  }
  engine::DontDestroyOnLoad(engine::Ref<engine::GameObject>(gameObject()));
}

// A second object destroys itself before it touches the settings, the stored account or the event
// handlers, which belong to the first. The player state pointer is set early because PublishDelay
// does nothing while it is null.
void ClientApp::initKBEngine() {
  if (instance && instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  en = &MyEnvironment::GetInstance();
  instance = this;
  engine::Screen::sleepTimeout(kNeverSleep);
  // The default "80" leaves the port text alone; "8080" would make it ":8080".
  if (download_res_url_port != "80") Common::urlPort = ":" + download_res_url_port;
  online::RegisterEntityTypes();
  ClientStartup::initKBEngine();
  PublishDelay();
  // The delay was published just above, so the first read gives the player state's value and not
  // the initial 0. The reader touches nothing but the atomic, as it may run on the client thread.
  net::App::setDelayReference([] { return static_cast<double>(g_delay.load()); });

  FileUtils& file = FileUtils::getInstance();
  std::optional<std::string> name = file.ReadFile("user_name");
  if (!name) {
    NewAccount();
  } else {
    // A stored name is kept whatever happens to its password. With no password, or one that does
    // not open, the login goes out with an empty value instead, and no new account is made here.
    user_name = *name;
    password.reset();
    if (std::optional<std::string> stored = file.ReadFile("password")) {
      if (online::IsSealed(*stored)) {
        password = online::OpenPassword(*stored);
        if (!password) engine::Log::Warning(kChannel, "the stored password does not open; logging in without one");
      } else {
        // Stored in the clear by an older version: sealed from now on.
        password = *stored;
        file.WriteFile("password", online::SealPassword(*password));
      }
    }
  }
  net::Event::registerOut("onLoginFailed", net::Owner{this, "ClientApp"}, "onLoginFailed",
                          [this](std::uint16_t code) { onLoginFailed(code); });
}

// Overwrites the stored pair. No login is sent from here: the new pair goes out when the running
// countdown ends.
void ClientApp::NewAccount() {
  user_name = randString();
  password = randString();
  FileUtils& file = FileUtils::getInstance();
  file.WriteFile("user_name", user_name);
  file.WriteFile("password", online::SealPassword(*password));
}

void ClientApp::onLoginFailed(std::uint16_t code) {
  if (code == 6) NewAccount();
}

// A duplicate that destroyed itself in initKBEngine also arrives here and must not tear down the
// network client the first object is using.
void ClientApp::OnDestroy() {
  if (instance.get() != this) return;
  DestroyClient();
  net::Event::deregisterOut(this);
}

void ClientApp::PublishDelay() {
  if (en != nullptr) g_delay.store(en->network_delay);
}

void ClientApp::KBEUpdate() {
  ClientStartup::KBEUpdate();
  // A "xintiao" delivered just now changed it.
  PublishDelay();
}

// The reconcile countdown also runs while disconnected, so it is usually below zero by the time a
// connection opens and the first reconcile need not wait.
void ClientApp::Update() {
  if (!created_) return;
  const float dt = engine::Time::deltaTime();
  check_time -= dt;
  if (net::App::connected())
    Connected(engine::Time::time());
  else
    Disconnected(dt);
}

// Holding the login countdown at 2 s on each connected frame makes a login follow 2 s after a
// drop. The reconcile countdown restarts only when a call is made; otherwise it stays negative and
// a changed wish is acted on in the next frame.
void ClientApp::Connected(float now) {
  time = kRelogin;
  if (check_time < 0.f) {
    // Each test sees the player entity as it is at that moment.
    if (auto* avatar = AsAvatar(net::App::player()); avatar && !game) {
      avatar->baseCall("QuitShip");
      check_time = kReconcileInterval;
    }
    // This comes before the request below so that an account found in the battle scene sets the
    // wish and asks for the battle in the same frame. A battle the player has quit does not count.
    if (AsAccount(net::App::player()) && InBattleScene() &&
        !(GameController::instance && GameController::instance->quit))
      game = true;
    if (auto* account = AsAccount(net::App::player()); account && game) {
      account->selectAvatarGame(en->Ship());
      check_time = kReconcileInterval;
    }
  }
  Reports(now);
}

// Sends only while the player entity is the lobby account. Nothing is taken off the lists here, so
// an entry is sent again until its confirmation removes it elsewhere.
void ClientApp::Reports(float now) {
  auto* account = AsAccount(net::App::player());
  if (account == nullptr) return;
  if (now - chongzhi_time > kReportInterval && !en->chongzhi_list.empty()) {
    chongzhi_time = now;
    for (const std::string& entry : en->chongzhi_list) {
      // The offer is a call of its own; the stored text never names the method.
      if (entry.find("LimitedOfferBuy") != std::string::npos)
        account->baseCall("LimitedOfferBuy");
      else
        account->baseCall("Recharge", {engine::Value(entry)});
    }
  }
  if (now - last_time > kReportInterval) {
    if (!en->wait_list.empty()) {
      // Stamped before the text is parsed, so an unreadable entry logs one error per interval and
      // not one per frame. Just the front entry is sent: with "7" and "12" queued, 12 waits until
      // 7 is gone.
      last_time = now;
      try {
        account->baseCall("LevelComplete", {engine::Value(FileUtils::ParseInt(en->wait_list.front()))});
      } catch (const FileUtils::FormatError&) {
        engine::Log::Error(kChannel, "the queued mission report \"" + en->wait_list.front() +
                                         "\" is not a mission number; not sent");
      }
    }
    // A property that is absent or not a double gives no start time and so no request. Zero means
    // the offer has not started; mission 3 must also be complete.
    const engine::Value* offer = account->getProperty("limited_offer_time");
    const std::optional<double> start = offer ? offer->Get<double>() : std::nullopt;
    const Korvel::Info::LevelInfo* third = en->getLevel(3);
    if (start && *start == 0.0 && third && third->complete == 1) {
      last_time = now;
      account->baseCall("LimitedOfferOn");
      en->Limited_show(true);
    }
  }
}

// The delay of -1000 marks the lost connection and is published at once, before the countdown can
// return early.
void ClientApp::Disconnected(float dt) {
  en->network_delay = -1000;
  PublishDelay();
  time -= dt;
  if (time > 0.f) return;
  const std::string stamp = sys::DateTime::Now().ToString();
  net::Event::fireIn("login", {engine::Value(user_name), password ? engine::Value(*password) : engine::Value(),
                               engine::Value(engine::Bytes(stamp.begin(), stamp.end()))});
  // Set whether or not the login succeeds: without an answer, the next attempt follows 15 s later.
  time = kLoginInterval;
  net::Event::fireOut("onLogin");
  if (InBattleScene()) {
    World::BackToMenu();
    en->DisableConnect = true;
  }
}
