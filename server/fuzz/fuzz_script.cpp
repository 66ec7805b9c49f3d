/*
 * Plays a byte string as a session of up to four test clients against an in-memory server on a
 * simulated clock, and returns the first broken rule as text, or an empty string. RunFuzzScript
 * decodes an operation, lets the client act, steps the server, delivers the replies and checks the
 * accounts. FuzzScript writes the same byte layout from readable calls, and Seeds uses it to build
 * starting inputs. Reader and writer share the operation numbers, the word tables and the value
 * kinds, so a change to one side needs the same change on the other.
 */
#include "server/fuzz/fuzz_script.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "content/my_util.h"
#include "engine/log.h"
#include "server/test_client.h"

namespace server::fuzz {
namespace {

using engine::Value;

// Scripts store these numbers, so reordering them changes what existing inputs do. kOps must stay
// last because it is the divisor that maps a byte to an operation: byte 10 becomes 10 % 8 = 2,
// kBase.
enum Op : std::uint8_t { kConnect, kLogin, kBase, kCell, kMove, kTick, kWait, kDrop, kOps };

// Also set as the server's connection limit.
constexpr std::size_t kMaxClients = 4;
// Bounds the work one input can cause, however long it is.
constexpr std::size_t kMaxOps = 4000;

// Scripts hold an index into this table, taken modulo its size, so inserting, removing or even
// appending a name can change what a stored byte selects.
const char* const kMethods[] = {
    "reqAvatarList", "selectAvatarGame", "updateShip", "buyShip", "reqCreateAvatar", "reqRemoveAvatar", "Recharge",
    "LimitedOfferBuy", "LevelComplete", "LimitedOfferOn", "getDailyBonus", "buyEnergy", "VideoBonus", "firstTimePvp",
    "getPlayerInfo", "reqRankList", "QuitShip", "paidui", "Fire", "PaodanBoom", "shootTorpedo", "eatBox", "nothing",
};
// Serves as login names, passwords, text arguments and map keys alike, and is indexed the same way
// as kMethods.
const char* const kWords[] = {
    "u1", "u2", "secret", "Captain", "Alpha", "PlayerName", "", "coin1", "coin3", "coin6", "coin7", "buck01",
    "buck05", "ship_ca_01", "ship_ca_02", "ship_dd_01", "ship_bb_04", "ship_sp_01", "LimitedOfferBuy", "a",
    "Abcdefghijk",
};

// A word that is not in the table silently becomes index 0, so a script that needs a new word must
// have it added to the table first. The result fits a byte only while a table has at most 256
// entries.
template <std::size_t N>
std::uint8_t IndexOf(const char* const (&table)[N], std::string_view word) {
  for (std::size_t i = 0; i < N; ++i)
    if (word == table[i]) return static_cast<std::uint8_t>(i);
  return 0;
}

// Reading past the end yields zeros instead of failing, so an input cut off in the middle of an
// operation still decodes.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ >= end_; }
  std::uint8_t u8() { return empty() ? 0 : *p_++; }
  // Lowest byte first: 1, 2, 0, 0 gives 1 + 2 * 256 = 513. PutI32 writes the same order.
  std::int32_t i32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
    return static_cast<std::int32_t>(v);
  }
  // Takes the four bytes as the float's bit pattern, not as a number to convert, so NaN and
  // infinities can reach the server too.
  float f32() {
    const std::int32_t bits = i32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  // Shifting the unsigned form keeps negative values exact: -2 is written as 254, 255, 255, 255.
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void PutF32(std::vector<std::uint8_t>& out, float f) {
  std::int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  PutI32(out, bits);
}

// What one client was told that arguments may point at.
struct View {
  // The shells are also in the entities list; ships holds the dbid values that selectAvatarGame
  // and updateShip can be given.
  std::vector<std::int32_t> entities, shells;
  std::vector<std::uint64_t> ships;
};

// Collects ids from the client's own state, so that scripts can name things whose ids are unknown
// when the bytes are written. Ships come only from the last onReqAvatarList reply; until one has
// arrived the list is empty.
View Look(const testing::TestClient& c) {
  View v;
  for (const auto& [id, e] : c.entities) {
    v.entities.push_back(id);
    if (e.type == "Paodan") v.shells.push_back(id);
  }
  if (const auto* list = c.last("onReqAvatarList")) {
    // The type is tested before Find at this level and again for the rows below, so a reply of
    // another shape gives no ships rather than a bad access.
    const engine::Value* values = list->args.empty() || !list->args[0].Is<engine::ValueMap>() ? nullptr : list->args[0].Find("values");
    if (values && values->Is<engine::ValueList>())
      for (const Value& r : values->List())
        if (r.Is<engine::ValueMap>())
          if (const Value* d = r.Find("dbid"); d && d->Is<std::uint64_t>()) v.ships.push_back(d->As<std::uint64_t>());
  }
  return v;
}

// Wraps the index so that any byte selects something: 7 in a list of three gives entry 1. An empty
// list gives the fallback.
template <class T>
T Pick(const std::vector<T>& list, std::uint8_t which, T fallback) {
  return list.empty() ? fallback : list[which % list.size()];
}

// The first byte modulo 15 chooses the kind, and the case decides how many bytes follow. The Arg
// factories below write these same numbers, so a case cannot be renumbered alone.
Value ReadValue(Reader& r, const testing::TestClient& c, const View& view, int depth) {
  const std::uint8_t kind = r.u8() % 15;
  switch (kind) {
    case 0: return Value();
    case 1: return Value(r.u8() % 2 == 1);
    // Through int8_t, so byte 255 means -1 and small negative arguments stay cheap to reach.
    case 2: return Value(static_cast<std::int32_t>(static_cast<std::int8_t>(r.u8())));
    case 3: return Value(r.i32());
    case 4: return Value(Pick(view.ships, r.u8(), std::uint64_t{0}));
    case 5: return Value(r.f32());
    case 6: return Value(static_cast<double>(r.f32()));
    case 7: return Value(kWords[r.u8() % std::size(kWords)]);
    case 8: return Value(r.u8());
    case 9:
    case 10: {
      // Arguments start at depth 0, so containers nest two deep; a third becomes an empty value
      // before its count byte is read. This bounds the recursion whatever the input says.
      if (depth >= 2) return Value();
      const std::uint8_t n = r.u8() % 4;
      if (kind == 9) {
        engine::ValueList list;
        for (std::uint8_t i = 0; i < n; ++i) list.push_back(ReadValue(r, c, view, depth + 1));
        return Value(std::move(list));
      }
      engine::ValueMap map;
      for (std::uint8_t i = 0; i < n; ++i) map.Set(kWords[r.u8() % std::size(kWords)], ReadValue(r, c, view, depth + 1));
      return Value(std::move(map));
    }
    case 11: return Value(Pick(view.entities, r.u8(), 0));
    // Aims at a known entity: its position times ten, packed into one integer. An id the client
    // does not hold aims at the origin.
    case 12: {
      const std::int32_t id = Pick(view.entities, r.u8(), 0);
      auto it = c.entities.find(id);
      const engine::Vector3 p = it == c.entities.end() ? engine::Vector3(0.f) : it->second.pos;
      return Value(Korvel::Constant::MyUtil::PositionToInt(p * 10.f));
    }
    case 13: return Value(Pick(view.shells, r.u8(), 0));
    // Kind 14 takes the last three digits of the shell's code_b as hundredths: 12345 gives 345 /
    // 100 = 3.45. Without an integer code_b the result is 0.
    default: {
      const std::int32_t id = Pick(view.shells, r.u8(), 0);
      const Value* b = c.prop(id, "code_b");
      return Value(b && b->Is<std::int32_t>() ? static_cast<float>(b->AsInt() % 1000) / 100.f : 0.f);
    }
  }
}

net::Args ReadArgs(Reader& r, const testing::TestClient& c) {
  // Taken once per call, so all arguments of a call choose from the same lists.
  const View view = Look(c);
  // At most three arguments are decoded, so lists given to FuzzScript must not be longer: a count
  // of 4 would read as 0 and the argument bytes would be taken for operations.
  const std::uint8_t n = r.u8() % 4;
  net::Args args;
  for (std::uint8_t i = 0; i < n; ++i) args.push_back(ReadValue(r, c, view, 0));
  return args;
}

// Returns the first broken rule, or an empty string. It looks only at these six logins and skips
// those without an account.
std::string Check(const Server& server) {
  for (const char* login : {"u1", "u2", "secret", "Captain", "Alpha", "a"}) {
    const Account* a = server.findAccount(login);
    if (!a) continue;
    const AccountRow& r = a->row;
    if (r.cash_1 < 0 || r.cash_2 < 0) return std::string(login) + ": negative balance";
    if (r.energy < 0 || r.energy > server.context().settings.max_energy) return std::string(login) + ": energy out of range";
    for (const ShipRecord& s : r.ships)
      for (std::int32_t g : s.grades)
        if (g < 0 || g > kMaxGrade) return std::string(login) + ": grade out of range";
    if (r.pvp_score < 0) return std::string(login) + ": negative score";
    // Covers every ship in the account's battle, not just the account's own.
    if (const Battle* b = a->battle)
      for (const auto& s : b->ships())
        if (s.hp < 0 || s.hp > s.stats.hp) return std::string(login) + ": hit points out of range";
  }
  return {};
}

}  // namespace

// Overwrites r rather than adding to it. Messages are summed per client, so one that reached two
// clients counts twice.
void Measure(const Server& server, const std::vector<std::unique_ptr<testing::TestClient>>& clients, Reach& r) {
  r = Reach{};
  r.refusals = server.refusals();
  for (const auto& c : clients) {
    if (c->uuid != 0) ++r.logins;
    r.calls += c->calls.size();
    r.battles += c->count("onLoadChangejing");
    r.shots += c->count("onFire");
    r.hits += c->count("recvDamage");
  }
}

std::string RunFuzzScript(const std::uint8_t* data, std::size_t size, Reach* reach) {
  try {
    SimClock clock;
    Settings settings = FastSettings();
    settings.max_connections = kMaxClients;
    Server server(settings, ":memory:", clock);
    // Declared after the server, so the clients, which are built on it, are destroyed first, also
    // when an exception unwinds.
    std::vector<std::unique_ptr<testing::TestClient>> clients;
    Reader r(data, size);
    std::uint32_t seq = 0;
    for (std::size_t ops = 0; !r.empty() && ops < kMaxOps; ++ops) {
      const std::uint8_t op = r.u8() % kOps;
      // Connecting and waiting carry no client byte, so they are handled before one is read. Both
      // also skip the account check below.
      if (op == kConnect) {
        if (clients.size() < kMaxClients) clients.push_back(std::make_unique<testing::TestClient>(server));
        server.step();
        continue;
      }
      if (op == kWait) {
        // One byte covers 0 to 255 * 0.05 = 12.75 simulated seconds.
        server.advance(clock, static_cast<double>(r.u8()) * 0.05);
        for (auto& c : clients) c->pump();
        continue;
      }
      // Only the operation byte has been consumed here; the bytes after it are decoded as new
      // operations.
      if (clients.empty()) continue;
      testing::TestClient& c = *clients[r.u8() % clients.size()];
      switch (op) {
        case kLogin: {
          // Version 0, 8 or 16 sends the right client version, 7 or 15 logs in again, and others,
          // such as 9, are sent as they are. The name and password bytes are consumed in each
          // case, which keeps the layout fixed.
          const std::uint8_t version = r.u8();
          const char* name = kWords[r.u8() % std::size(kWords)];
          const char* password = kWords[r.u8() % std::size(kWords)];
          if (version % 8 == 7)
            c.relogin();
          else
            c.login(name, password, version % 8 == 0 ? settings.client_version : version);
          break;
        }
        case kBase: {
          const char* method = kMethods[r.u8() % std::size(kMethods)];
          c.base(method, ReadArgs(r, c));
          break;
        }
        case kCell: {
          const std::uint8_t target = r.u8() % 3, which = r.u8();
          // Read even when the target does not use it, so the method byte is always at the same
          // offset.
          const std::int32_t raw = r.i32();
          const View view = Look(c);
          const std::int32_t id = target == 0 ? c.player : (target == 1 ? Pick(view.entities, which, 0) : raw);
          const char* method = kMethods[r.u8() % std::size(kMethods)];
          c.cell(id, method, ReadArgs(r, c));
          break;
        }
        case kMove: {
          const auto& e = c.entities[c.player];
          // Separate declarators are evaluated left to right, which matches the order
          // FuzzScript::move writes.
          const float dx = r.f32(), dz = r.f32(), yaw = r.f32();
          c.move(c.player, e.pos + engine::Vector3(dx, 0.f, dz), yaw);
          break;
        }
        case kTick:
          // The sequence is shared by all clients, so one client may see gaps in its own numbers.
          c.send(net::msg::Tick{++seq});
          break;
        case kDrop:
          // The client stays in the list, so the indexes of the others do not shift and later
          // operations can still act on the closed connection.
          c.ep->close("fuzz drop");
          break;
        default:
          break;
      }
      // The server must step before the clients pump: the replies fetched here are what the next
      // operation's arguments are chosen from.
      server.step();
      for (auto& cl : clients) cl->pump();
      if (std::string broken = Check(server); !broken.empty()) return broken;
    }
    // Gives work still under way one more simulated second before the final count and check, both
    // of which need the server before shutdown.
    server.advance(clock, 1.0);
    for (auto& cl : clients) cl->pump();
    if (reach) Measure(server, clients, *reach);
    std::string broken = Check(server);
    server.shutdown();
    return broken;
  } catch (const std::exception& e) {
    // A thrown exception counts as a finding, just like a broken rule.
    return std::string("exception: ") + e.what();
  }
}

// The leading number is the case ReadValue will take, and the payload must be exactly the bytes
// that case reads, or everything after it shifts.
Arg Arg::Small(std::int8_t v) { return {2, {static_cast<std::uint8_t>(v)}}; }
Arg Arg::Int(std::int32_t v) {
  Arg a{3, {}};
  PutI32(a.payload, v);
  return a;
}
Arg Arg::Text(std::string_view word) { return {7, {IndexOf(kWords, word)}}; }
// The factories taking `which` store a position in a list, not an id; it is resolved against what
// the client knows at replay.
Arg Arg::OwnShip(std::uint8_t which) { return {4, {which}}; }
Arg Arg::Entity(std::uint8_t which) { return {11, {which}}; }
Arg Arg::AimAt(std::uint8_t which) { return {12, {which}}; }
Arg Arg::Shell(std::uint8_t which) { return {13, {which}}; }
Arg Arg::FlightOf(std::uint8_t which) { return {14, {which}}; }
Arg Arg::Float(float v) {
  Arg a{5, {}};
  PutF32(a.payload, v);
  return a;
}

void FuzzScript::args(const std::vector<Arg>& list) {
  bytes_.push_back(static_cast<std::uint8_t>(list.size()));
  for (const Arg& a : list) {
    bytes_.push_back(a.kind);
    bytes_.insert(bytes_.end(), a.payload.begin(), a.payload.end());
  }
}

FuzzScript& FuzzScript::connect() {
  bytes_.push_back(kConnect);
  return *this;
}

FuzzScript& FuzzScript::login(std::uint8_t client, std::string_view name, std::string_view password) {
  // The 0 is the version byte, which the reader turns into the right client version.
  bytes_.insert(bytes_.end(), {kLogin, client, 0, IndexOf(kWords, name), IndexOf(kWords, password)});
  return *this;
}

FuzzScript& FuzzScript::base(std::uint8_t client, std::string_view method, const std::vector<Arg>& list) {
  bytes_.insert(bytes_.end(), {kBase, client, IndexOf(kMethods, method)});
  args(list);
  return *this;
}

// `which` is written twice, first as the list index for Target::Known and then as the literal id
// for Target::Raw. The reader consumes both and uses the one the target calls for.
FuzzScript& FuzzScript::cell(std::uint8_t client, Target target, std::uint8_t which, std::string_view method,
                             const std::vector<Arg>& list) {
  bytes_.insert(bytes_.end(), {kCell, client, static_cast<std::uint8_t>(target), which});
  PutI32(bytes_, which);
  bytes_.push_back(IndexOf(kMethods, method));
  args(list);
  return *this;
}

FuzzScript& FuzzScript::move(std::uint8_t client, float dx, float dz, float yaw) {
  bytes_.insert(bytes_.end(), {kMove, client});
  PutF32(bytes_, dx);
  PutF32(bytes_, dz);
  PutF32(bytes_, yaw);
  return *this;
}

FuzzScript& FuzzScript::tick(std::uint8_t client) {
  bytes_.insert(bytes_.end(), {kTick, client});
  return *this;
}

// Splits long waits into steps that fit a byte: 30 seconds becomes 12.75, 12.75 and 4.5, stored as
// 255, 255 and 90. The small threshold stops rounding residue from adding an extra empty wait.
FuzzScript& FuzzScript::wait(double seconds) {
  for (double left = seconds; left > 1e-9;) {
    const double step = std::min(left, 255 * 0.05);
    bytes_.insert(bytes_.end(), {kWait, static_cast<std::uint8_t>(std::lround(step / 0.05))});
    left -= step;
  }
  return *this;
}

FuzzScript& FuzzScript::drop(std::uint8_t client) {
  bytes_.insert(bytes_.end(), {kDrop, client});
  return *this;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Seeds() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
  {
    FuzzScript s;
    s.connect().login(0, "u1", "secret").wait(0.1).base(0, "reqAvatarList").base(0, "Recharge", {Arg::Text("coin3")});
    s.base(0, "buyShip", {Arg::Text("ship_ca_02"), Arg::Small(0)}).base(0, "LevelComplete", {Arg::Small(3)});
    s.base(0, "LimitedOfferOn").base(0, "LimitedOfferBuy").base(0, "getDailyBonus").base(0, "VideoBonus", {Arg::Small(0)});
    s.base(0, "updateShip", {Arg::OwnShip(0), Arg::Small(2)}).base(0, "reqRankList").wait(0.5);
    out.emplace_back("lobby", s.bytes());
  }
  {
    FuzzScript s;
    s.connect().login(0, "u1", "secret").wait(0.1).base(0, "firstTimePvp", {Arg::Text("Captain"), Arg::Small(3)});
    // The ship list has to be requested before selectAvatarGame, because OwnShip(0) is looked up
    // in the reply and would otherwise be 0.
    s.base(0, "reqAvatarList").wait(0.1).base(0, "selectAvatarGame", {Arg::OwnShip(0)}).wait(0.1).base(0, "paidui");
    s.wait(2.5);
    // The player's avatar has the lowest id and the bots alternate sides after it, so known
    // entities 1, 3 and 5 are the enemies, 1 straight across within gun range.
    for (std::uint8_t target : {1, 3, 5}) {
      s.cell(0, Target::Player, 0, "Fire", {Arg::Small(3), Arg::AimAt(target)}).wait(0.1);
      s.cell(0, Target::Player, 0, "PaodanBoom", {Arg::Shell(0), Arg::FlightOf(0), Arg::Entity(target)});
      // The same report is sent again on purpose of coverage; Shell(0) is resolved anew, so it may
      // name another shell if the first is gone by then.
      s.cell(0, Target::Player, 0, "PaodanBoom", {Arg::Shell(0), Arg::FlightOf(0), Arg::Entity(target)});
      s.move(0, 0.01f, 0.01f, 90.f).tick(0).wait(3.0);
    }
    s.cell(0, Target::Player, 0, "shootTorpedo", {Arg::Int(3000100)}).cell(0, Target::Known, 2, "eatBox", {Arg::Entity(9)});
    s.base(0, "QuitShip").wait(1.0);
    out.emplace_back("battle", s.bytes());
  }
  {
    FuzzScript s;
    // Client 1 tries the account client 0 is using, first with a different password and then with
    // the same one.
    s.connect().connect().login(0, "u1", "secret").login(1, "u1", "a").wait(0.1).login(1, "u1", "secret").wait(0.1);
    // The dropped client keeps index 1, so the new connection is client 2.
    s.drop(1).connect().login(2, "u2", "secret").wait(0.1).base(2, "getPlayerInfo", {Arg::Int(1)});
    s.cell(2, Target::Raw, 1, "Fire", {Arg::Small(1), Arg::Int(30003000)}).move(2, 100.f, 0.f, 0.f).wait(1.0);
    out.emplace_back("sessions", s.bytes());
  }
  return out;
}

}  // namespace server::fuzz
