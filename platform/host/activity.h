#pragma once
// The host activity the game runs in: calls by method name with int32, bool or text arguments
// and a typed result, and messages back by method name to a named scene object.
//
// Calls: Call (no result), CallBool, CallInt, CallLong, CallString. A call that fails (scripted
// failure, unknown method, arguments the method does not take, a result of another type) throws
// host::CallFailed, as the host bridge reports failures to its caller; every call is recorded,
// the failed ones too.
//
// Answers: a scripted answer for the method (a sequence first, one entry per call, then a fixed
// answer) replaces the default; the default answers from Settings. Unless scripted, "CanShowVideo"
// (whether a video is loaded), "ShowVideo" (when a video is ready) and "purchase" also post the
// messages a real host would send back,
// and "Exit" and "quit" ask the application to quit.
//
// Messages are queued and delivered on the main thread between frames, by a BeginFrame hook on
// the current engine: the object is found with engine::GameObject::Find and gets
// SendMessage(method, Value(text)); a message to a missing object is logged and dropped.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/value.h"

namespace host {

using Args = std::vector<engine::Value>;

class CallFailed : public std::runtime_error {
 public:
  CallFailed(std::string method, const std::string& why);
  const std::string& method() const { return method_; }

 private:
  std::string method_;
};

struct Settings {
  // The Android version number "getAndroidVersion" gives. Unset: the API level of the engine's
  // operating-system text ("... API-28" gives 28); a text without one makes the call fail.
  std::optional<std::int32_t> android_version;
  std::string device_id = "0000000000000000";
  bool video_ready = true;      // "CanShowVideo"
  bool ad_ready = true;         // "isFullScreenSmallIsReady"
  bool ad_showing = false;      // "isFullScreenSmallIsShowing"
  std::int64_t server_time = 0; // "getTime"
  // The scene object the host's own messages go to.
  std::string receiver = "AndroidReceiver";
  // Unscripted "CanShowVideo", "ShowVideo" and "purchase" post the messages of a video fetch, a
  // finished video or a purchase.
  bool simulate_messages = true;
};

struct Message {
  std::string object;
  std::string method;
  std::string text;
  // Extra frames to wait: 0 delivers at the start of the next frame.
  int delay_frames = 0;

  bool operator==(const Message&) const = default;
};

struct CallRecord {
  std::string method;
  Args args;
  int frame = 0;             // engine frame count when the call was made
  engine::Value result;      // none for calls without a result and for failures
  std::optional<std::string> failure;

  bool failed() const { return failure.has_value(); }
};

struct Delivery {
  Message message;
  int frame = 0;
  bool delivered = false;  // false: no such object, dropped
};

// A scripted answer: a value (none for calls without a result) or a failure.
class Answer {
 public:
  Answer() = default;
  Answer(engine::Value value) : value_(std::move(value)) {}
  template <class T>
    requires std::is_constructible_v<engine::Value, T>
  Answer(T value) : value_(engine::Value(std::move(value))) {}
  static Answer Failure(std::string why) {
    Answer a;
    a.failure_ = std::move(why);
    return a;
  }

  bool failed() const { return failure_.has_value(); }
  const engine::Value& value() const { return value_; }
  const std::string& failure() const { return *failure_; }

 private:
  engine::Value value_;
  std::optional<std::string> failure_;
};

class Activity {
 public:
  explicit Activity(Settings settings = {});
  virtual ~Activity() = default;
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;

  // --- calls ---------------------------------------------------------------------------------
  void Call(std::string_view method, Args args = {});
  bool CallBool(std::string_view method, Args args = {});
  std::int32_t CallInt(std::string_view method, Args args = {});
  // Takes int32 and int64 answers.
  std::int64_t CallLong(std::string_view method, Args args = {});
  std::string CallString(std::string_view method, Args args = {});

  const std::vector<CallRecord>& calls() const { return calls_; }
  std::size_t CallCount(std::string_view method) const;
  // Method names in call order.
  std::vector<std::string> CallNames() const;
  // The last call of that method, or nullptr.
  const CallRecord* LastCall(std::string_view method) const;
  void ClearCalls() { calls_.clear(); }

  // --- scripting -----------------------------------------------------------------------------
  // Every call of `method` gets `answer` (after any scripted sequence is used up).
  void Script(std::string method, Answer answer);
  // The next calls of `method` get these answers, one each, in order; then the fixed answer or
  // the default again.
  void ScriptSequence(std::string method, std::vector<Answer> answers);
  // Every successful call of `method` posts these messages.
  void ScriptMessages(std::string method, std::vector<Message> messages);
  void ClearScript(std::string_view method);

  // --- messages ------------------------------------------------------------------------------
  void Post(Message message);
  // To the receiver object of the settings.
  void Post(std::string method, std::string text = {}, int delay_frames = 0);
  void PostTo(std::string object, std::string method, std::string text = {}, int delay_frames = 0);
  // Delivers the messages that are due; the engine's BeginFrame hook calls it. What is posted
  // while delivering waits for the next frame.
  void DeliverMessages();
  std::size_t pendingMessages() const { return queue_.size(); }
  const std::vector<Delivery>& deliveries() const { return deliveries_; }
  void ClearDeliveries() { deliveries_.clear(); }

  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }

  // The process's activity: a default one until set; StaticReset puts a fresh default back.
  static Activity& Current();
  // Null puts a fresh default back. References taken before refer to the old activity.
  static void SetCurrent(std::shared_ptr<Activity> activity);

  // Whether `method` is one of the host's methods (so an unscripted call of it can succeed).
  static bool KnowsMethod(std::string_view method);

 protected:
  // The unscripted answer; may post messages. Throws CallFailed for a failure.
  virtual engine::Value DefaultAnswer(const std::string& method, const Args& args);

 private:
  enum class Want { Nothing, Bool, Int, Long, Text };
  struct Script_ {
    std::vector<Answer> sequence;
    std::size_t next = 0;
    std::optional<Answer> fixed;
    std::vector<Message> messages;
  };
  struct Pending {
    Message message;
    int frames_left;
  };

  engine::Value Invoke(std::string_view method, Args args, Want want);
  static engine::Value Convert(const std::string& method, const engine::Value& answer, Want want);
  void EnsurePump();

  Settings settings_;
  std::vector<CallRecord> calls_;
  std::map<std::string, Script_, std::less<>> scripts_;
  std::vector<Pending> queue_;
  std::vector<Delivery> deliveries_;
};

}  // namespace host
