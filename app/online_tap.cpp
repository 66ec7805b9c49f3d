/*
 * Turns the traffic of a client link into readable lines and running counts. Tap wraps another
 * link and shows WireNotes each outgoing message the link accepted and each message it delivered.
 * WireNotes picks its wording by message type and remembers created entities by id, so that later
 * messages, which carry just an id, can be told by name. Lines pile up until take() empties them,
 * while the counts keep growing. One mutex guards the notes, the entity table, the scores and the
 * counts.
 */
#include "app/online_tap.h"

#include <cstdio>
#include <type_traits>
#include <utility>
#include <variant>

namespace naval::app {
namespace {

using engine::Value;

// Accepts either integer width and narrows a 64-bit value to 32 bits. A missing value or one of
// another type gives the fallback.
std::int32_t IntOr(const Value* v, std::int32_t fallback) {
  if (!v) return fallback;
  if (auto i = v->Get<std::int32_t>()) return *i;
  if (auto i = v->Get<std::int64_t>()) return static_cast<std::int32_t>(*i);
  return fallback;
}

// A call with fewer arguments than expected reads as the fallback here, so a short list is never
// indexed past its end.
std::int32_t Arg(const net::Args& args, std::size_t i, std::int32_t fallback = 0) {
  return i < args.size() ? IntOr(&args[i], fallback) : fallback;
}

// A missing property becomes an empty string, which the naming code takes to mean "unnamed".
// Strings are returned as they are; other types go through ToString().
std::string Text(const Value* v) {
  if (!v) return {};
  if (v->Is<std::string>()) return v->AsString();
  return v->ToString();
}

// One decimal, so 12.34 gives "12.3". A float near its maximum needs more than 31 characters;
// snprintf then cuts the text rather than overrun the buffer.
std::string Fixed1(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  return buf;
}

// Base calls the client repeats as a matter of course, and the shots of the battle: counted, or
// named once, not noted each time.
bool Quiet(const std::string& method) { return method == "Fire" || method == "PaodanBoom"; }

}  // namespace

// Swapping in an empty list under the lock hands each line out once and loses none that another
// thread adds around the call.
std::vector<std::string> WireNotes::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(lines_, {});
}

// Returns a copy made under the lock, so the numbers belong to one moment.
WireNotes::Counts WireNotes::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

// Falls back to the id, for example "#17", when the entity is unknown, already destroyed or was
// created without a name. It doesn't lock: the caller must already hold mutex_.
std::string WireNotes::nameOf(std::int32_t id) const {
  auto it = known_.find(id);
  if (it == known_.end() || it->second.name.empty()) return "#" + std::to_string(id);
  return it->second.name;
}

void WireNotes::sent(const net::msg::ClientMessage& message) {
  // Moves and ticks, most of the traffic, are never noted.
  if (std::holds_alternative<net::msg::Move>(message) || std::holds_alternative<net::msg::Tick>(message)) return;
  // Held for the whole visit. std::mutex isn't recursive, so nameOf(), note() and call(), which
  // run inside such a visit, must not lock it again.
  std::lock_guard lock(mutex_);
  std::visit(
      [this](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, net::msg::Login>) {
          note("login sent");  // the credentials stay out of every log
        } else if constexpr (std::is_same_v<M, net::msg::Relogin>) {
          note("re-login sent");
        } else if constexpr (std::is_same_v<M, net::RemoteCall>) {
          if (m.method == "Fire") {
            // The post-increment compares the old count: the first report sees 0 and is noted,
            // later ones just raise the counter.
            if (counts_.fire_reports++ == 0) note("fire: first report sent, for " + nameOf(m.entity_id));
          } else if (m.method == "PaodanBoom") {
            if (counts_.impact_reports++ == 0) note("impact: first shell impact reported");
          } else if (m.method == "shootTorpedo") {
            note("torpedo: " + nameOf(m.entity_id) + " launches");
          } else if (m.method == "eatBox") {
            note("crate: " + nameOf(m.entity_id) + " reaches crate #" + std::to_string(Arg(m.args, 0)));
          } else if (!Quiet(m.method)) {
            // Requests without wording of their own are written out generically, with the
            // arguments joined by ", ".
            std::string args;
            for (const Value& a : m.args) args += (args.empty() ? "" : ", ") + a.ToString();
            note("request: " + m.method + "(" + args + ")");
          }
        }
      },
      message);
}

void WireNotes::received(const net::msg::ServerMessage& message) {
  // Returns before taking the lock, so these two message types cost no locking.
  if (std::holds_alternative<net::msg::Position>(message) || std::holds_alternative<net::msg::TickAck>(message)) return;
  std::lock_guard lock(mutex_);
  std::visit(
      [this](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, net::msg::LoginOk>) {
          note("login accepted");
        } else if constexpr (std::is_same_v<M, net::msg::LoginFailed>) {
          note("login refused with code " + std::to_string(m.code));
        } else if constexpr (std::is_same_v<M, net::msg::Kicked>) {
          note("kicked with code " + std::to_string(m.code) + ": " + m.reason);
        } else if constexpr (std::is_same_v<M, net::msg::Create>) {
          // The new entry stays local until the branches below have used it, since storing it
          // moves its strings away.
          Known k;
          k.type = m.type;
          k.name = Text(m.properties.Find("name"));
          k.team = IntOr(m.properties.Find("team"), -1);
          k.crate_type = IntOr(m.properties.Find("type"), 0);
          if (m.player) player_ = m.id;
          if (m.type == "Account" && m.player) {
            note("account: the player entity");
          } else if (m.type == "Avatar") {
            // Takes the name from k because the entity isn't in known_ yet, so nameOf(m.id) would
            // not find it.
            const std::string who = k.name.empty() ? "#" + std::to_string(m.id) : k.name;
            note(std::string(m.player ? "battle: the player's ship " : "battle: ship ") + who + " (team " +
                 std::to_string(k.team) + ", model " + std::to_string(IntOr(m.properties.Find("modelID"), 0)) + ")");
          } else if (m.type == "Box") {
            note("crate: one of type " + std::to_string(k.crate_type) + " appears");
          } else if (m.type == "Torpedo") {
            ++counts_.torpedoes;
            // The firing ship is looked up by id, so its name appears only if its own Create came
            // earlier and it hasn't been destroyed.
            note("torpedo: running, fired by " + nameOf(IntOr(m.properties.Find("ship_id"), 0)));
          } else if (m.type == "Paodan") {
            ++counts_.shells;
          }
          // Assignment, not insertion: an id that is used again takes on the new entity's data.
          known_[m.id] = std::move(k);
        } else if constexpr (std::is_same_v<M, net::msg::Destroy>) {
          known_.erase(m.id);
          // 0 stands for "no player entity". Without this reset, score updates would still be
          // matched against the id that has gone.
          if (m.id == player_) player_ = 0;
        } else if constexpr (std::is_same_v<M, net::msg::Property>) {
          // Scores are read from the player's entity alone, and a line appears only on a change.
          // An unseen score starts at 0, so a first update to 0 is silent, while score0 going to 3
          // gives "scores: team 0 3, team 1 0".
          if (m.id == player_ && (m.name == "score0" || m.name == "score1")) {
            const std::int32_t v = IntOr(&m.value, -1);
            auto& last = scores_[m.name];
            if (last != v) {
              last = v;
              note("scores: team 0 " + std::to_string(scores_["score0"]) + ", team 1 " +
                   std::to_string(scores_["score1"]));
            }
          }
        } else if constexpr (std::is_same_v<M, net::msg::Call>) {
          call(m);
        } else if constexpr (std::is_same_v<M, net::msg::Control>) {
          note(std::string(m.controlled ? "control: this client steers " : "control: given back: ") + nameOf(m.id));
        }
      },
      message);
}

// Words a remote call by its method name; methods not listed leave no line. m.id is the entity the
// call is addressed to, and other entities come as ids in the arguments. Runs under the lock taken
// in received().
void WireNotes::call(const net::msg::Call& m) {
  const std::string& f = m.method;
  const net::Args& a = m.args;
  const std::string who = nameOf(m.id);
  if (f == "onReqAvatarList") {
    std::string keys;
    // The shape of the argument is checked at each level before it is opened, so a list that isn't
    // built as expected gives "(none)" and rows that aren't maps are passed over.
    if (!a.empty() && a[0].Is<engine::ValueMap>())
      if (const Value* values = a[0].Map().Find("values"); values && values->Is<engine::ValueList>())
        for (const Value& row : values->List())
          if (row.Is<engine::ValueMap>()) keys += (keys.empty() ? "" : ", ") + Text(row.Map().Find("ship_type"));
    note("account: ship list " + (keys.empty() ? std::string("(none)") : keys));
  } else if (f == "onRegister") {
    note("account: registered for online play");
  } else if (f == "onResouceRefresh") {
    note("account: silver " + std::to_string(Arg(a, 0)) + ", gold " + std::to_string(Arg(a, 1)) + ", energy " +
         std::to_string(Arg(a, 2)));
  } else if (f == "onLevelComplete") {
    note("account: mission " + std::to_string(Arg(a, 0)) + " confirmed");
  } else if (f == "onPaidui") {
    note("battle: queued for a match");
  } else if (f == "onLoadChangejing") {
    note("battle: map " + std::to_string(Arg(a, 0)));
  } else if (f == "onRelive") {
    note("respawn: " + who);
  } else if (f == "onKilled") {
    // Both ships come from the arguments, sinker first; the entity the call is addressed to isn't
    // used.
    note("kill: " + nameOf(Arg(a, 0)) + " sinks " + nameOf(Arg(a, 1)));
  } else if (f == "recvDamage") {
    ++counts_.hits;
    // The called entity is the one hit. Argument 0 is the ship that dealt the damage, argument 3
    // the amount, and a 1 in argument 2 marks a torpedo.
    note("hit: " + who + " takes " + std::to_string(Arg(a, 3)) + " from " + nameOf(Arg(a, 0)) +
         (Arg(a, 2) == 1 ? " (torpedo)" : ""));
  } else if (f == "onFire") {
    ++counts_.shots;
  } else if (f == "onEat") {
    // The crate's type was stored when it was created. If the crate has been destroyed before this
    // call, the line says type 0.
    auto it = known_.find(m.id);
    note("crate: " + nameOf(Arg(a, 0)) + " takes one of type " +
         std::to_string(it == known_.end() ? 0 : it->second.crate_type));
  } else if (f == "MVPGET") {
    note("battle: MVP " + nameOf(Arg(a, 0)));
  } else if (f == "onGameOver") {
    note("game over: " + (a.empty() ? std::string() : a[0].ToString()));
  } else if (f == "onBackToAccount") {
    note("battle: the server sends the player back to the account");
  } else if (f == "onBoom" && known_.count(m.id) && known_[m.id].type == "Torpedo") {
    // The count() test comes first because known_[m.id] would otherwise insert an empty entry for
    // an unknown id. A missing or non-float time reads as 0.0.
    note("torpedo: bursts after " + Fixed1(a.empty() ? 0.f : a[0].Get<float>().value_or(0.f)) + " s");
  }
}

namespace {

// Forwards each call to the inner link and adds notes on sending and receiving only. Both pointers
// are used unchecked, so neither may be null.
class Tap final : public net::ClientLink {
 public:
  Tap(std::shared_ptr<net::ClientLink> inner, std::shared_ptr<WireNotes> notes)
      : inner_(std::move(inner)), notes_(std::move(notes)) {}

  using net::ClientLink::close;
  bool isOpen() const override { return inner_->isOpen(); }
  bool sendMessage(const net::msg::ClientMessage& message) override {
    // Sends first and notes afterwards, so a message the link refused never shows up as sent.
    const bool ok = inner_->sendMessage(message);
    if (ok) notes_->sent(message);
    return ok;
  }
  std::vector<net::msg::ServerMessage> receive(std::size_t max) override {
    std::vector<net::msg::ServerMessage> got = inner_->receive(max);
    // Noted in delivery order, which matters because a Create has to be seen before the messages
    // that refer to its entity.
    for (const auto& m : got) notes_->received(m);
    return got;
  }
  bool isClosed() const override { return inner_->isClosed(); }
  std::string closeReason() const override { return inner_->closeReason(); }
  void close(std::string_view reason) override { inner_->close(reason); }
  std::string peer() const override { return inner_->peer(); }
  void pump(Clock::time_point deadline) override { inner_->pump(deadline); }
  void interrupt() override { inner_->interrupt(); }
  void setWake(std::function<void()> wake) override { inner_->setWake(std::move(wake)); }

 private:
  std::shared_ptr<net::ClientLink> inner_;
  std::shared_ptr<WireNotes> notes_;
};

}  // namespace

// A null link comes back as null instead of being wrapped, so the caller can still test the result
// for a missing link.
std::shared_ptr<net::ClientLink> TapLink(std::shared_ptr<net::ClientLink> inner, std::shared_ptr<WireNotes> notes) {
  if (!inner) return inner;
  return std::make_shared<Tap>(std::move(inner), std::move(notes));
}

}  // namespace naval::app
