/*
 * Stands in for the host activity: game code calls it by method name and gets scripted or default
 * answers, while messages go back to scene objects. The Call functions all run through Invoke,
 * which checks the arguments, picks an answer, converts it to the wanted type and records the
 * call, failed or not. Messages are only queued by Post; a per-frame hook delivers them later, so
 * no receiver runs inside a host call. One shared slot holds the current activity.
 */
#include "host/activity.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <initializer_list>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/reset.h"
#include "engine/time.h"

namespace host {
namespace {

using engine::ValueKind;

std::shared_ptr<Activity>& CurrentSlot() {
  static std::shared_ptr<Activity> current;
  return current;
}

// A fresh activity drops the old one's scripts, recorded calls and queued messages together.
const engine::StaticResetter kReset("host.Activity", [] { CurrentSlot() = std::make_shared<Activity>(); });

// The host's methods and the argument lists each accepts.
struct HostMethod {
  std::string_view name;
  std::vector<std::vector<ValueKind>> signatures;
};

// An inner {} is a signature without arguments, so {{}} accepts only an empty call. rate has two
// signatures and takes either nothing or one text.
const std::vector<HostMethod>& Methods() {
  static const std::vector<HostMethod> methods = {
      {"showFeatureviewRect", {{ValueKind::Int32}}},
      {"showFeatureview", {{}}},
      {"hideFeatureview", {{}}},
      {"showAds", {{}}},
      {"hideAds", {{}}},
      {"showExitAds", {{}}},
      {"hideExitAds", {{}}},
      {"isFullScreenSmallIsShowing", {{}}},
      {"isFullScreenSmallIsReady", {{}}},
      {"ShowVideo", {{}}},
      {"CanShowVideo", {{}}},
      {"purchase", {{ValueKind::Int32}}},
      {"rate", {{}, {ValueKind::Text}}},
      {"moreGames", {{}}},
      {"Notification", {{ValueKind::Bool}}},
      {"Exit", {{}}},
      {"quit", {{}}},
      {"getTime", {{}}},
      {"internalHideFakeloading", {{}}},
      {"getDeviceId", {{}}},
      {"getAndroidVersion", {{}}},
  };
  return methods;
}

const HostMethod* FindMethod(std::string_view name) {
  for (const auto& m : Methods())
    if (m.name == name) return &m;
  return nullptr;
}

std::string KindList(const Args& args) {
  std::string out = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += args[i].kindName();
  }
  return out + ")";
}

// Programming errors of the caller: thrown as CallFailed and logged.
[[noreturn]] void Misuse(const std::string& method, const std::string& why) {
  CallFailed failure(method, why);
  engine::Log::Error("host", failure.what());
  throw failure;
}

// Two checks: the kinds that can cross to the host at all, then the signatures of a known method.
// An unknown name passes, so that a script can still answer it.
void CheckArgs(const std::string& method, const Args& args) {
  for (const auto& a : args) {
    if (a.kind() != ValueKind::Int32 && a.kind() != ValueKind::Bool && a.kind() != ValueKind::Text)
      Misuse(method, "arguments " + KindList(args) + " cannot reach the host: only int32, bool and text can");
  }
  const HostMethod* known = FindMethod(method);
  if (!known) return;
  for (const auto& sig : known->signatures) {
    if (sig.size() != args.size()) continue;
    bool match = true;
    // Kinds must match exactly: purchase takes an int32, and a bool or a text in its place is
    // refused.
    for (std::size_t i = 0; i < sig.size(); ++i) match = match && args[i].kind() == sig[i];
    if (match) return;
  }
  Misuse(method, "the host method does not take the arguments " + KindList(args));
}

// "Android OS 9 / API-28" gives 28.
std::optional<std::int32_t> ApiLevel(std::string_view os) {
  auto at = os.find("API-");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view digits = os.substr(at + 4);
  std::int32_t level = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
  // Parsing stops at the first character that is no digit. No digits, or a number too big for
  // int32, gives no level.
  if (ec != std::errc() || end == digits.data()) return std::nullopt;
  return level;
}

// Indexed by the value of Want, so the names must stay in that enum's order.
const char* WantName(int want) {
  static constexpr std::array<const char*, 5> names = {"nothing", "a bool", "an int32", "an int64", "a text"};
  return names[static_cast<std::size_t>(want)];
}

// Messages of the current activity reach the scene at the start of each frame.
struct MessagePump {
  explicit MessagePump(engine::Engine& engine) {
    // The hook captures nothing and looks up the slot each frame, so it follows SetCurrent without
    // being added again.
    engine.AddHook(engine::FramePhase::BeginFrame, [] {
      // A receiver may replace the current activity while its messages are delivered.
      std::shared_ptr<Activity> keep = CurrentSlot();
      if (keep) keep->DeliverMessages();
    });
  }
};

}  // namespace

// The base is built first, so the message can still read method before it is moved into method_.
CallFailed::CallFailed(std::string method, const std::string& why)
    : std::runtime_error("host call '" + method + "' failed: " + why), method_(std::move(method)) {}

Activity::Activity(Settings settings) : settings_(std::move(settings)) {}

void Activity::Call(std::string_view method, Args args) { Invoke(method, std::move(args), Want::Nothing); }

// Convert has already ensured the kind or thrown, so As cannot mismatch here; the same holds for
// the calls below.
bool Activity::CallBool(std::string_view method, Args args) {
  return Invoke(method, std::move(args), Want::Bool).As<bool>();
}

std::int32_t Activity::CallInt(std::string_view method, Args args) {
  return Invoke(method, std::move(args), Want::Int).As<std::int32_t>();
}

std::int64_t Activity::CallLong(std::string_view method, Args args) {
  return Invoke(method, std::move(args), Want::Long).As<std::int64_t>();
}

std::string Activity::CallString(std::string_view method, Args args) {
  return Invoke(method, std::move(args), Want::Text).As<std::string>();
}

// Bool and text must match exactly, while the integers go through Get and accept lossless
// widening. An int8 answer can be read as an int32, but an int64 answer cannot, however small its
// number.
engine::Value Activity::Convert(const std::string& method, const engine::Value& answer, Want want) {
  switch (want) {
    case Want::Nothing:
      return {};
    case Want::Bool:
      if (answer.Is<bool>()) return answer;
      break;
    case Want::Int:
      if (auto v = answer.Get<std::int32_t>()) return *v;
      break;
    case Want::Long:
      if (auto v = answer.Get<std::int64_t>()) return *v;
      break;
    case Want::Text:
      if (answer.Is<std::string>()) return answer;
      break;
  }
  Misuse(method, std::string("asked for ") + WantName(static_cast<int>(want)) + " but the host answered " +
                     answer.kindName() + " " + answer.ToString());
}

// Checks the arguments before touching a script, so a refused call uses up no scripted answer.
engine::Value Activity::Invoke(std::string_view method_view, Args args, Want want) {
  std::string method(method_view);
  // The record copies the arguments up front, so a failed call keeps them too.
  CallRecord record{method, args, engine::Time::frameCount(), {}, std::nullopt};
  try {
    CheckArgs(method, args);
    engine::Value value;
    const std::vector<Message>* messages = nullptr;
    auto it = scripts_.find(method);
    // The sequence is used up first, then the fixed answer repeats, and after that the default
    // applies. With a sequence of A, B and a fixed C, the calls get A, B, C, C. An entry holding
    // only messages falls through to the default.
    if (it != scripts_.end() && (it->second.next < it->second.sequence.size() || it->second.fixed)) {
      Script_& s = it->second;
      const Answer answer = s.next < s.sequence.size() ? s.sequence[s.next++] : *s.fixed;
      if (answer.failed()) throw CallFailed(method, answer.failure());
      value = answer.value();
    } else {
      value = DefaultAnswer(method, args);
    }
    // Scripted messages are sent whichever way the answer came about, but not when the call fails.
    if (it != scripts_.end()) messages = &it->second.messages;
    engine::Value result = Convert(method, value, want);
    // Keeps the host's own answer, not the converted one.
    record.result = value;
    calls_.push_back(std::move(record));
    if (messages)
      for (const auto& m : *messages) Post(m);
    return result;
  } catch (const CallFailed& e) {
    // Failures are recorded and then passed on to the caller.
    record.failure = e.what();
    calls_.push_back(std::move(record));
    throw;
  }
}

engine::Value Activity::DefaultAnswer(const std::string& method, const Args& args) {
  if (method == "getAndroidVersion") {
    if (settings_.android_version) return *settings_.android_version;
    const std::string os = engine::SystemInfo::operatingSystem();
    if (auto level = ApiLevel(os)) return *level;
    // Thrown directly rather than through Misuse, since the caller did nothing wrong; it is
    // therefore not logged as an error.
    throw CallFailed(method, "the operating system '" + os + "' names no API level");
  }
  if (method == "getDeviceId") return settings_.device_id;
  if (method == "CanShowVideo") {
    // Asked, the host's video network reports whether it has a video loaded.
    if (settings_.simulate_messages) Post(settings_.video_ready ? "onVideoFetchCompleted" : "onVideoFetchFailed");
    return settings_.video_ready;
  }
  if (method == "isFullScreenSmallIsReady") return settings_.ad_ready;
  if (method == "isFullScreenSmallIsShowing") return settings_.ad_showing;
  if (method == "getTime") return settings_.server_time;
  if (method == "ShowVideo") {
    // The four messages are queued in this order with equal delay, so they arrive in the same
    // frame and in sequence.
    if (settings_.simulate_messages && settings_.video_ready) {
      for (const char* m : {"onVideoShow", "onVideoStarted", "onVideoCompleted", "onVideoHide"}) Post(m);
    }
    return {};
  }
  if (method == "purchase") {
    // CheckArgs let through exactly one int32, so at(0) and AsInt cannot fail.
    if (settings_.simulate_messages) Post("Purchase", std::to_string(args.at(0).AsInt()));
    return {};
  }
  if (method == "Exit" || method == "quit") {
    engine::Application::Quit();
    return {};
  }
  // A known method without a special answer returns none. That suits Call, but CallBool("showAds")
  // still fails in Convert.
  if (FindMethod(method)) return {};
  Misuse(method, "the host activity has no such method (a test can script it with Activity::Script)");
}

// Failed calls count as well, since Invoke records them too.
std::size_t Activity::CallCount(std::string_view method) const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const CallRecord& c) { return c.method == method; }));
}

std::vector<std::string> Activity::CallNames() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const auto& c : calls_) out.push_back(c.method);
  return out;
}

const CallRecord* Activity::LastCall(std::string_view method) const {
  // Searches from the newest record back; null means the method was never called.
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->method == method) return &*it;
  return nullptr;
}

// Sets only the fixed answer; a sequence or messages scripted for the same method stay in place.
void Activity::Script(std::string method, Answer answer) {
  auto& s = scripts_[std::move(method)];
  s.fixed = std::move(answer);
}

void Activity::ScriptSequence(std::string method, std::vector<Answer> answers) {
  auto& s = scripts_[std::move(method)];
  s.sequence = std::move(answers);
  // Starts the new sequence from its first answer, even if an older one was partly used.
  s.next = 0;
}

void Activity::ScriptMessages(std::string method, std::vector<Message> messages) {
  scripts_[std::move(method)].messages = std::move(messages);
}

// Removes the fixed answer, the sequence and the messages together.
void Activity::ClearScript(std::string_view method) {
  if (auto it = scripts_.find(method); it != scripts_.end()) scripts_.erase(it);
}

void Activity::Post(Message message) {
  if (message.delay_frames < 0) message.delay_frames = 0;
  // Read before the message is moved into the queue. A negative delay has become 0, meaning the
  // next delivery.
  const int frames = message.delay_frames;
  queue_.push_back({std::move(message), frames});
  EnsurePump();
}

void Activity::Post(std::string method, std::string text, int delay_frames) {
  Post(Message{settings_.receiver, std::move(method), std::move(text), delay_frames});
}

void Activity::PostTo(std::string object, std::string method, std::string text, int delay_frames) {
  Post(Message{std::move(object), std::move(method), std::move(text), delay_frames});
}

// Asking for the extension is enough: the pump adds its hook when it is made.
void Activity::EnsurePump() { engine::Engine::Current().Extension<MessagePump>(); }

// Splits the queue into due and waiting messages, keeping their order. A delay of 2 counts down to
// 1 and then 0 on two passes, and the message goes out on the third.
void Activity::DeliverMessages() {
  if (queue_.empty()) return;
  std::vector<Pending> due;
  std::vector<Pending> waiting;
  for (auto& p : queue_) {
    if (p.frames_left <= 0) {
      due.push_back(std::move(p));
    } else {
      --p.frames_left;
      waiting.push_back(std::move(p));
    }
  }
  // Done before any delivery, so messages that receivers post now join the new queue and wait for
  // a later frame.
  queue_ = std::move(waiting);
  const int frame = engine::Time::frameCount();
  for (auto& p : due) {
    const Message& m = p.message;
    // Looked up per message, because an earlier receiver may have created or destroyed the target.
    auto target = engine::GameObject::Find(m.object);
    if (!target) {
      engine::Log::Warning("host", "message '" + m.method + "' (\"" + m.text + "\") for the scene object '" + m.object +
                                       "' dropped: no active object has that name");
      deliveries_.push_back({m, frame, false});
      continue;
    }
    // Recorded before sending, so true means the object was found, not that it handled the
    // message.
    deliveries_.push_back({m, frame, true});
    target->SendMessage(m.method, engine::Value(m.text));
  }
}

Activity& Activity::Current() {
  auto& slot = CurrentSlot();
  // The slot starts out empty, so the first use fills it.
  if (!slot) slot = std::make_shared<Activity>();
  return *slot;
}

// Null installs a fresh default activity instead of emptying the slot.
void Activity::SetCurrent(std::shared_ptr<Activity> activity) {
  CurrentSlot() = activity ? std::move(activity) : std::make_shared<Activity>();
}

bool Activity::KnowsMethod(std::string_view method) { return FindMethod(method) != nullptr; }

}  // namespace host
