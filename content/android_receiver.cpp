/*
 * Turns the host's named messages into calls on the player environment. OnMessage picks the
 * handler by name, hands unknown names to the base component, and logs and drops arguments it
 * cannot use. The video flag links two separate messages: completion sets it, and hiding the video
 * spends it.
 */
#include "content/android_receiver.h"

#include <exception>
#include <string>

#include "core/dev.h"
#include "core/file_utils.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/reset.h"

engine::Ref<AndroidReceiver> AndroidReceiver::instance;

namespace {

// A live reference kept across a reset would make Awake take the next receiver for a duplicate and
// destroy it.
const engine::StaticResetter kReset("AndroidReceiver", [] { AndroidReceiver::instance = nullptr; });

void Ignored(std::string_view message, std::string_view text, std::string_view why) {
  Dev::Log::E("AndroidReceiver: ignored the host message " + std::string(message) + "(\"" + std::string(text) +
              "\"): " + std::string(why));
}

// Product indexes of the host's store.
constexpr int kLastCoinProduct = 5;
// Indexes 0 to 5 are the coin packs and 6 to 11 the buck packs; both limits are inclusive.
constexpr int kLastBuckProduct = 11;

}  // namespace

void AndroidReceiver::Awake() {
  // Set before the duplicate check, so a copy that is about to be destroyed still has an
  // environment if a message reaches it.
  environment = &Korvel::Constant::MyEnvironment::GetInstance();
  if (instance && instance != this) {
    engine::Destroy(gameObject());
    return;
  }
  instance = this;
}

bool AndroidReceiver::OnMessage(std::string_view method, const engine::Value& arg) {
  // A receiver on an object that was never active has not run Awake.
  if (environment == nullptr) environment = &Korvel::Constant::MyEnvironment::GetInstance();
  // Every host message carries one text; the ones that need it refuse anything else.
  const std::string* text = arg.Is<std::string>() ? &arg.AsString() : nullptr;
  // A refused argument is only logged. OnMessage still returns true, since the name was known and
  // the message counts as received.
  auto needs_text = [&](auto&& receive) {
    if (text == nullptr) {
      Ignored(method, arg.ToString(), "the argument is not a text");
      return;
    }
    receive(*text);
  };
  if (method == "Purchase") needs_text([this](const std::string& t) { Purchase(t); });
  else if (method == "onVideoCompleted") onVideoCompleted();
  else if (method == "onVideoStarted") onVideoStarted();
  else if (method == "onVideoShow") onVideoShow();
  else if (method == "onVideoHide") onVideoHide();
  else if (method == "onVideoFetchFailed") onVideoFetchFailed();
  else if (method == "onVideoFetchCompleted") onVideoFetchCompleted();
  else if (method == "Quit") Quit(text ? std::string_view(*text) : std::string_view());
  else if (method == "shijian") needs_text([this](const std::string& t) { shijian(t); });
  else return Component::OnMessage(method, arg);
  return true;
}

void AndroidReceiver::Purchase(std::string_view t) {
  std::int64_t n = 0;
  try {
    n = FileUtils::ParseLong(t);
  } catch (const std::exception&) {
    Ignored("Purchase", t, "not a product index");
    return;
  }
  // This must precede the range checks, because -1 would pass as a coin index and call buyCoin(0).
  // Past it, index 5 becomes buyCoin(6), 6 becomes buyBuck(1) and 11 becomes buyBuck(6).
  if (n < 0) {
    Ignored("Purchase", t, "no such product (a negative index)");
    return;
  }
  // Queued even while offline: a paid purchase must reach the server sooner or later. Every
  // index past the gold packs is the limited offer.
  if (n <= kLastCoinProduct) environment->buyCoin(static_cast<int>(n) + 1);
  else if (n <= kLastBuckProduct) environment->buyBuck(static_cast<int>(n) - 5);
  else environment->LimitedOfferBuy();
}

void AndroidReceiver::onVideoHide() {
  // The flag is cleared whether or not a bonus was asked for, so a second hide for the same video
  // asks for nothing.
  if (video) environment->getVideoBonus();
  video = false;
}

void AndroidReceiver::onVideoFetchFailed() { environment->VideoInit(false); }

void AndroidReceiver::onVideoFetchCompleted() { environment->VideoInit(true); }

// An argument that is not a text arrives as an empty id; the application quits either way.
void AndroidReceiver::Quit(std::string_view id) {
  (void)id;
  engine::Application::Quit();
}

void AndroidReceiver::shijian(std::string_view t) {
  std::int64_t ticks = 0;
  try {
    ticks = FileUtils::ParseLong(t);
  } catch (const std::exception&) {
    Ignored("shijian", t, "not a time in ticks");
    return;
  }
  // Reached only with a parsed number, so listeners never see a value from a malformed notice.
  onHandleAction(ticks);
}
