// Whatever the preference store holds, a whole mission and the tutorial play to their hand-off:
// every key the game reads is set to one hostile text at a time, and each value that is damaged
// for its key is logged once with the key while the game goes on with the default.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_run.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "lobby/main_button.h"

namespace naval::app {
namespace {

// What a key's users can take, which decides the texts that are damage for it.
enum class Takes {
  Text,      // any text (names, ids, comma lists of texts) and presence markers
  Bool,      // "True" or "False"
  Integer,   // any 32-bit integer
  Bounded,   // an integer (or a float) in a range narrower than 0 to 2^31 - 1
  Ticks,     // a 64-bit tick count of a date: 0 and up
  List,      // comma-joined bounded integers; the empty text is an empty list
};

struct Key {
  std::string name;
  Takes takes;
};

std::vector<Key> KeysTheGameReads() {
  std::vector<Key> keys = {
      {"sensitivity", Takes::Bounded}, {"voice", Takes::Bool},       {"notifacation", Takes::Bool},
      {"cash_1", Takes::Bounded},      {"cash_2", Takes::Bounded},   {"energy", Takes::Integer},
      {"ship", Takes::Bounded},        {"level", Takes::Bounded},    {"nLevel", Takes::Bounded},
      {"daily_day", Takes::Bounded},   {"flag", Takes::Bounded},     {"pvp_score", Takes::Integer},
      {"booster_time", Takes::Integer}, {"Lv", Takes::Integer},      {"game_days", Takes::Ticks},
      {"wait_list", Takes::List},      {"chongzhi_list", Takes::Text}, {"name", Takes::Text},
      {"obj_id", Takes::Text},         {"rankBonus", Takes::Bool},   {"limited_show", Takes::Bool},
      {"getDailyBonus_Ship", Takes::Bool},
  };
  for (const char* marker : {"freshman", "first_battle", "First_Upgrade", "pvp_yindao", "yindao", "add_free", "rate",
                             "other_week", "First_Coins_Consume", "First_Golds_Consume"})
    keys.push_back({marker, Takes::Text});
  for (int i = 1; i <= 4; ++i) keys.push_back({"jilu:clothes_" + std::to_string(i), Takes::Integer});
  for (int n = 1; n <= 40; ++n) {
    const std::string m = "mission" + std::to_string(n);
    keys.push_back({m + "jinru", Takes::Text});
    keys.push_back({m + "stars", Takes::Bounded});
    for (const char* field : {"have", "complete", "star_1", "star_2", "star_3"}) keys.push_back({m + field, Takes::Integer});
  }
  for (const std::string& ship : MainButton::ship_names) {
    keys.push_back({ship + "ship_level", Takes::List});
    keys.push_back({ship + "have", Takes::Integer});
  }
  for (int n = 1; n <= 6; ++n) {
    keys.push_back({"coin" + std::to_string(n) + "coin", Takes::Bounded});
    keys.push_back({"buck0" + std::to_string(n) + "buck", Takes::Bounded});
  }
  return keys;
}

struct Hostile {
  const char* name;
  std::string text;
  // Whether the text is damage for a key that takes this.
  bool (*damage)(Takes);
};

const Hostile kHostile[] = {
    {"OutOfRange", "1000000", [](Takes t) { return t == Takes::Bool || t == Takes::Bounded || t == Takes::List; }},
    {"IntMin", "-2147483648",
     [](Takes t) { return t == Takes::Bool || t == Takes::Bounded || t == Takes::List || t == Takes::Ticks; }},
    {"IntMax", "2147483647", [](Takes t) { return t == Takes::Bool || t == Takes::Bounded || t == Takes::List; }},
    {"NotANumber", "1e9 knots", [](Takes t) { return t != Takes::Text; }},
    {"Empty", "", [](Takes t) { return t != Takes::Text && t != Takes::List; }},
};

struct Played {
  RunResult result;
  std::string transcript;
  std::vector<std::string> damage_logged;  // messages that report a damaged stored value
};

Played Play(const Options& o, const std::string& text) {
  auto store = engine::PrefStore::OpenMemory();
  for (const Key& k : KeysTheGameReads()) store->SetString(k.name, text);
  engine::LogCapture log;
  std::ostringstream out;
  Played p;
  p.result = RunGame(o, out, {.store = store.get(), .script = nullptr, .on_frame = {}, .before_battle = {}});
  p.transcript = out.str();
  for (const engine::LogEntry& e : log.Entries())
    if (e.message.find("is damaged") != std::string::npos) p.damage_logged.push_back(e.message);
  return p;
}

Options Mission() {
  Options o;
  o.command = Options::Command::Mission;
  o.autopilot = true;
  o.max_seconds = 600.f;
  return o;
}

Options Tutorial() {
  Options o = Mission();
  o.command = Options::Command::Tutorial;
  return o;
}

class StoredValues : public ::testing::TestWithParam<Hostile> {};

TEST_P(StoredValues, NeitherAMissionNorTheTutorialStumblesAndEachDamageIsLoggedOnce) {
  const Hostile& h = GetParam();
  for (const auto& [what, options] : {std::pair{"mission 1", Mission()}, std::pair{"the tutorial", Tutorial()}}) {
    SCOPED_TRACE(what);
    const Played p = Play(options, h.text);
    ASSERT_TRUE(p.result.handed_off) << p.transcript;
    EXPECT_TRUE(p.transcript.find("result: win") != std::string::npos ||
                p.transcript.find("tutorial step 11") != std::string::npos)
        << p.transcript;
    std::size_t expected = 0;
    for (const Key& k : KeysTheGameReads()) {
      std::size_t logged = 0;
      for (const std::string& m : p.damage_logged) logged += m.find("\"" + k.name + "\"") != std::string::npos;
      // Records read in a battle: the player state, every mission, ship and pack.
      const std::size_t want = h.damage(k.takes) ? 1 : 0;
      EXPECT_EQ(logged, want) << k.name << " = \"" << h.text << "\"";
      expected += want;
    }
    EXPECT_EQ(p.damage_logged.size(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredValues, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace naval::app
