/*
 * Builds the player's state from the key-value store, then keeps memory and store in step, as
 * setters write their key and some raise a notification. Server events enter through handlers put
 * on the bus during construction and mostly end in those same setters. Mission wins and store
 * purchases go into two persistent queues, and an entry leaves its queue when a server event
 * confirms it. Content lookups turn a number into a text key and ask the shared Init table, so
 * they depend on the constructor having set it.
 */
#include "content/my_environment.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <type_traits>

#include "content/my_util.h"
#include "core/dev.h"
#include "core/flurry_logger.h"
#include "core/singleton.h"
#include "core/sys_info_manager.h"
#include "engine/local_clock.h"
#include "engine/reset.h"
#include "host/activity.h"
#include "lobby/ship_names.h"
#include "net/event.h"
#include "online/online_link.h"

namespace Korvel::Constant {

using namespace Korvel::Info;

std::unique_ptr<MyEnvironment> MyEnvironment::instance_;

namespace {

// Ticks of 0001-01-01 to 1970-01-01.
const engine::StaticResetter kReset("Korvel.Constant.MyEnvironment", [] {
  MyEnvironment::Reset();
});

// The last tick of 9999-12-31.
constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;

FlurryLogger& Flurry() { return Zb::Qn::Singleton<FlurryLogger>::Instance(); }

void Warn(const std::string& message) { Dev::Log::E("MyEnvironment: " + message); }

// Replaces `member` by the stored value when the key exists. A damaged value (a text this system
// never writes, or a number its users cannot take) keeps the default and is logged with the key,
// so one damaged key never stops the game from starting; the stored text stays as it is.
void Load(const FileUtils& data, std::string_view key, bool& member) {
  std::optional<std::string> text = data.ReadFile(key);
  if (!text) return;
  try {
    member = FileUtils::ParseBool(*text);
  } catch (const FileUtils::FormatError& e) {
    LogDamaged(key, *text, e.what(), "the default " + FileUtils::FormatBool(member));
  }
}

// Every text is acceptable here, so there is no damaged case; a missing key leaves the default.
void Load(const FileUtils& data, std::string_view key, std::string& member) {
  if (std::optional<std::string> text = data.ReadFile(key)) member = std::move(*text);
}

// Integers that feed arithmetic or an index are read within the range their users can take.
void Load(const FileUtils& data, std::string_view key, std::int32_t& member, Bounds bounds = {}) {
  std::optional<std::string> text = data.ReadFile(key);
  if (!text) return;
  std::string why;
  // ParseBounded fills `why` when it gives no value. The member is still untouched then, so the
  // log can name it as the default.
  if (auto value = ParseBounded(*text, bounds, why))
    member = *value;
  else
    LogDamaged(key, *text, why, "the default " + std::to_string(member));
}

void Load(const FileUtils& data, std::string_view key, float& member, float min, float max) {
  std::optional<std::string> text = data.ReadFile(key);
  if (!text) return;
  std::string why;
  try {
    const float value = FileUtils::ParseFloat(*text);
    if (value >= min && value <= max) {  // false for NaN too
      member = value;
      return;
    }
    why = "out of range " + FileUtils::FormatFloat(min) + " to " + FileUtils::FormatFloat(max);
  } catch (const FileUtils::FormatError& e) {
    why = e.what();
  }
  LogDamaged(key, *text, why, "the default " + FileUtils::FormatFloat(member));
}

// Comma-joined text, empty pieces dropped.
std::vector<std::string> Split(const std::string& text) {
  // "3,,7" gives "3" and "7": the middle piece has start 2 and end 2 and is dropped. After the
  // last piece start becomes 5, past the size of 4, which ends the loop; an empty text gives an
  // empty list.
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The inverse of Split as long as no entry is empty or holds a comma, which is what the queues
// rely on when they are read at the next start.
std::string Join(const std::vector<std::string>& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    out += list[i];
  }
  return out;
}

bool Contains(const std::vector<std::string>& list, const std::string& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

// Takes out one entry only: a pack bought twice is queued twice and needs two confirmations.
void RemoveFirst(std::vector<std::string>& list, const std::string& entry) {
  auto it = std::find(list.begin(), list.end(), entry);
  if (it != list.end()) list.erase(it);
}

// The search resumes where the erased part stood, so "coin2Recharge" without "Recharge" becomes
// "coin2". The part must not be empty, because find would match it at the same place for ever.
std::string RemoveAll(std::string text, std::string_view part) {
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
  return text;
}

}  // namespace


// There is no lock, so the first call must not run beside another. While the constructor runs
// instance_ is still empty, so code called from there must not come back here, or it would start a
// second construction.
MyEnvironment& MyEnvironment::GetInstance() {
  if (!instance_) {
    // Assigned only once built: a failing creation leaves no half-made object behind.
    std::unique_ptr<MyEnvironment> made(new MyEnvironment());
    instance_ = std::move(made);
  }
  return *instance_;
}

// References and pointers taken from GetInstance dangle after this; callers have to fetch the
// object again.
void MyEnvironment::Reset() { instance_.reset(); }

// The bus handlers capture `this`, so they have to be gone before the members are.
MyEnvironment::~MyEnvironment() { net::Event::deregisterOut(this); }

MyEnvironment::MyEnvironment() {
  // 1. defaults (above) and the store.
  data = &FileUtils::getInstance();
  FileUtils& d = *data;

  // 2.
  if (std::optional<std::string> text = d.ReadFile("wait_list")) {
    // Entries are judged one by one, so a bad one is left out while the others stay queued. A good
    // one is put back through to_string, the same form LevelComplete and onLevelComplete compare
    // with.
    for (std::string& entry : Split(*text)) {
      std::string why;
      if (auto number = ParseBounded(entry, {1, kLastLevel}, why))
        wait_list.push_back(std::to_string(*number));
      else
        LogDamaged("wait_list", *text, "the mission report \"" + entry + "\" is " + why, "the other reports");
    }
  }
  Load(d, "sensitivity", sensitivity, kMinSensitivity, kMaxSensitivity);
  if (std::optional<std::string> text = d.ReadFile("chongzhi_list")) chongzhi_list = Split(*text);
  Load(d, "getDailyBonus_Ship", getDailyBonus_Ship);
  // For marker keys like this one only the presence counts, and the stored value is not looked at.
  if (d.ReadFile("pvp_yindao")) pvp_yindao = false;
  if (d.ReadFile("First_Upgrade")) upgrade = false;
  Load(d, "rankBonus", rankBonus);
  Load(d, "level", level, {1, kLastLevel});
  // Four missions make a chapter, by integer division: level 4 gives 0, level 5 gives 1 and level
  // 40 gives 9. The bounds on the level read above keep the result within 0 to 9.
  scene = (level - 1) / 4;
  Load(d, "name", name);
  Load(d, "pvp_score", pvp_score);
  Load(d, "nLevel", nLevel, {1, kLastLevel});

  // 3.
  RegisterHandlers();

  // 4.
  Load(d, "flag", flag, {0, kFlags - 1});
  Load(d, "energy", energy);
  // The range is the one getShip(int) accepts, so a ship number read from the store has an entry
  // in ship_names.
  Load(d, "ship", ship, {1, static_cast<std::int32_t>(lobby::ShipTable::ship_names.size())});
  Load(d, "booster_time", booster_time);

  // 5.
  LoadGameDays();

  // 6.
  if (d.ReadFile("other_week")) other_week = true;
  if (d.ReadFile("rate")) rate = true;
  // Starts at 1: clothes[0] has no key and keeps its default.
  for (std::size_t i = 1; i < clothes.size(); ++i) Load(d, "jilu:clothes_" + std::to_string(i), clothes[i]);
  Load(d, "Lv", lv);
  if (d.ReadFile("yindao")) yindao = false;
  Load(d, "limited_show", limited_show);

  // 7. One content table per process, shared with everyone who asks for it.
  init = &Init::GetInstance();
  // Points into the Init object rather than copying, so both members see the same records.
  info = &init->hash;

  // 8.
  if (std::optional<std::string> text = d.ReadFile("obj_id")) id = *text;
  if (d.ReadFile("add_free")) add_free = true;

  // 9.
  LoadDeviceId();

  // 10.
  if (d.ReadFile("freshman")) freshman = false;
  if (d.ReadFile("first_battle")) first_battle = false;
  Load(d, "cash_1", cash_1, kAmounts);
  Load(d, "cash_2", cash_2, kAmounts);
  Load(d, "voice", voice);
  Load(d, "notifacation", notifacation);
  Load(d, "daily_day", daily_day, {0, kDailyDays});
}

// The key "game_days" holds the midnight of the first start as ticks, not a number of days; the
// day number is worked out anew at each start. Needs `data` to be set.
void MyEnvironment::LoadGameDays() {
  const std::int64_t now = engine::LocalClock::NowTicks();
  std::optional<std::string> text = data->ReadFile("game_days");
  if (text) {
    std::string why;
    try {
      const std::int64_t first_midnight = FileUtils::ParseLong(*text);
      // A tick count of a date: 0001-01-01 to 9999-12-31.
      if (first_midnight >= 0 && first_midnight <= kMaxTicks) {
        // The + 1 keeps later starts apart from the very first run, which counts as day 0: a
        // difference of 0 gives day 1, a difference of 3 gives day 4.
        game_days = static_cast<std::int32_t>(MyUtil::DateDiffDay(now, first_midnight) + 1);
        return;
      }
      why = "out of range 0 to " + std::to_string(kMaxTicks);
    } catch (const FileUtils::FormatError& e) {
      why = e.what();
    }
    // The key is not rewritten, so game_days stays at its initial 0 on this start and on later
    // ones that find the same text.
    LogDamaged("game_days", *text, why, "day 0");
    return;
  }
  // The first start: remember today's midnight, and count this run as day 0.
  const std::int64_t midnight = now - now % MyUtil::kTicksPerDay;
  data->WriteFile("game_days", midnight);
  game_days = 0;
}

// A failing host call is caught here because an exception would leave the constructor, and
// GetInstance would have no object to return.
void MyEnvironment::LoadDeviceId() {
  try {
    deviceId = host::Activity::Current().CallString("getDeviceId");
  } catch (const std::exception& e) {
    deviceId = "player";
    Warn(std::string("the host gave no device id (") + e.what() + "); using \"player\"");
  }
}

// The owner ties each handler to this object, which is how the destructor can remove them
// together. The first text is the event name and the one after the owner names the method; they
// differ for "PvpScore", handled by Pvp_Score, and for "getDailyBonus_Ship", handled by
// ssgetDailyBonus_Ship.
void MyEnvironment::RegisterHandlers() {
  const net::Owner owner{this, "Korvel.Constant.MyEnvironment"};
  net::Event::registerOut("onDaily", owner, "onDaily", [this](std::int32_t day) { onDaily(day); });
  net::Event::registerOut("xintiao", owner, "xintiao", [this](std::int32_t ms) { xintiao(ms); });
  net::Event::registerOut("refreshCash", owner, "refreshCash",
                          [this](std::int32_t c1, std::int32_t c2, std::int32_t e) { refreshCash(c1, c2, e); });
  net::Event::registerOut("onResouceChange", owner, "onResouceChange",
                          [this](std::int32_t coin, std::int32_t diamond, const std::string& type) {
                            onResouceChange(coin, diamond, type);
                          });
  net::Event::registerOut("ChangeName", owner, "ChangeName", [this](const std::string& s) { ChangeName(s); });
  net::Event::registerOut("ChangeFlag", owner, "ChangeFlag", [this](std::int32_t s) { ChangeFlag(s); });
  net::Event::registerOut("onGetRankBonus", owner, "onGetRankBonus",
                          [this](std::int32_t num, std::int32_t rank) { onGetRankBonus(num, rank); });
  net::Event::registerOut("PvpScore", owner, "Pvp_Score", [this](std::int32_t pvp) { Pvp_Score(pvp); });
  net::Event::registerOut("onLevelComplete", owner, "onLevelComplete",
                          [this](std::int32_t num) { onLevelComplete(num); });
  net::Event::registerOut("getDailyBonus_Ship", owner, "ssgetDailyBonus_Ship", [this] { ssgetDailyBonus_Ship(); });
}

// --- Properties ---

void MyEnvironment::Sensitivity(float value) {
  // The value is not checked here. One outside kMinSensitivity to kMaxSensitivity would work for
  // this run, but the constructor would refuse it at the next start and use the default.
  if (sensitivity == value) return;
  sensitivity = value;
  data->WriteFile("sensitivity", value);
}

void MyEnvironment::Voice(bool value) {
  if (voice == value) return;
  voice = value;
  // Raised after the field is set, so a handler that asks Voice() gets the new value.
  onVoiceChange(value);
  data->WriteFile("voice", value);
}

void MyEnvironment::Notifacation(bool value) {
  notifacation = value;
  data->WriteFile("notifacation", value);
}

void MyEnvironment::Cash_1(std::int32_t value) {
  // The cap is the upper end of kAmounts, the range the constructor reads the balance with. Only
  // the top is held; a negative value passes through. No notification is raised here.
  cash_1 = std::min(value, kCashCap);
  data->WriteFile("cash_1", cash_1);
}

void MyEnvironment::Cash_2(std::int32_t value) {
  cash_2 = std::min(value, kCashCap);
  data->WriteFile("cash_2", cash_2);
}

void MyEnvironment::Energy(std::int32_t value) {
  energy = value;
  data->WriteFile("energy", value);
  onResourcesChange();
}

void MyEnvironment::Ship(std::int32_t value) {
  if (ship == value) return;
  ship = value;
  data->WriteFile("ship", value);
  onshipchange(value);
}

void MyEnvironment::ChosedSystem(std::int32_t value) {
  // Zero-based, unlike the ship and level numbers; getUpgrade adds the 1.
  chosed_system = value;
  onsystemchange(value);
}

void MyEnvironment::Level(std::int32_t value) {
  // Callers keep the value within 1 to kLastLevel, the range the constructor accepts when it reads
  // the key back.
  if (level == value) return;
  level = value;
  data->WriteFile("level", value);
  onLevelChange(value);
}

void MyEnvironment::NLevel(std::int32_t value) {
  nLevel = value;
  data->WriteFile("nLevel", value);
}

void MyEnvironment::Name(std::string value) {
  if (name == value) return;
  name = std::move(value);
  // Writes the member because `value` has been moved from.
  data->WriteFile("name", name);
  onResourcesChange();
}

void MyEnvironment::Flag(std::int32_t value) {
  if (flag == value) return;
  flag = value;
  data->WriteFile("flag", value);
}

void MyEnvironment::PvpScore(std::int32_t value) {
  if (pvp_score == value) return;
  pvp_score = value;
  data->WriteFile("pvp_score", value);
}

void MyEnvironment::RankBonus(bool value) {
  if (rankBonus == value) return;
  rankBonus = value;
  data->WriteFile("rankBonus", value);
}

void MyEnvironment::Limited_show(bool value) {
  if (limited_show == value) return;
  limited_show = value;
  data->WriteFile("limited_show", value);
}

void MyEnvironment::GetDailyBonus_Ship(bool value) {
  getDailyBonus_Ship = value;
  data->WriteFile("getDailyBonus_Ship", value);
}

void MyEnvironment::FirstBattle(bool value) {
  first_battle = value;
  data->WriteFile("first_battle", value);
}

void MyEnvironment::Booster_time(std::int32_t value) {
  booster_time = value;
  data->WriteFile("booster_time", value);
}

void MyEnvironment::ID(std::string value) {
  id = std::move(value);
  data->WriteFile("obj_id", *id);
}

const std::vector<std::int32_t>& MyEnvironment::Scene_lv() {
  // Filled on the first call with six entries of 9; later calls return the same list, and the
  // reference lives as long as this object.
  if (scene_lv.empty()) scene_lv.assign(6, 9);
  return scene_lv;
}

// --- Markers and small operations ---

void MyEnvironment::NoviceguidanceFinish() {
  // The text itself has no meaning, since the constructor tests only whether the key exists. The
  // same holds for the 1 written by the markers below.
  data->WriteFile("freshman", "yes");
  freshman = false;
}

void MyEnvironment::UpgradeFirst() {
  data->WriteFile("First_Upgrade", 1);
  upgrade = false;
}

void MyEnvironment::PvpYindao() {
  data->WriteFile("pvp_yindao", 1);
  pvp_yindao = false;
}

void MyEnvironment::yindaojiesu() {
  data->WriteFile("yindao", 1);
  yindao = false;
}

void MyEnvironment::Rate() {
  rate = true;
  data->WriteFile("rate", true);
}

void MyEnvironment::ChangeAddFree() {
  // onResouceChange can get here twice for one event that brings both coins and diamonds; the
  // second call then writes nothing.
  if (add_free) return;
  add_free = true;
  data->WriteFile("add_free", true);
}

void MyEnvironment::getVideoBonus() {
  if (online::Player() == nullptr) {
    // Unlike wins and purchases, this request has no queue to wait in.
    Warn("no connection to the server: the rewarded-video bonus is not asked for");
    return;
  }
  online::PlayerBaseCall("VideoBonus", {engine::Value(VideoType)});
}

bool MyEnvironment::getHigh() {
  // High() only returns the result kept here, so it gives false until this has run once.
  high = SysInfoManager::SysLevelHigh();
  return high;
}

std::array<std::int32_t, 2> MyEnvironment::xianshiRankBonus() {
  // Only the flag is cleared. The two numbers stay in the store, so a second call returns them
  // again and callers should look at RankBonus() first. A missing or damaged number is given as 0.
  RankBonus(false);
  std::array<std::int32_t, 2> out{0, 0};
  Load(*data, "rankBonus_num", out[0]);
  Load(*data, "rankBonus_rank", out[1]);
  return out;
}

void MyEnvironment::LevelComplete() {
  LevelInfo* record = getLevel();
  const std::string number = std::to_string(level);
  // Queued before the record is checked, so a mission without a content record still gets its
  // report. A number already waiting is not added twice.
  if (!Contains(wait_list, number)) {
    wait_list.push_back(number);
    std::optional<std::string> stored = data->ReadFile("wait_list");
    // Appends to the stored text instead of writing the list, so entries the constructor refused
    // survive: with "3,x" stored, winning mission 5 gives "3,x,5". If an emptied queue reads back
    // as an empty text the result is ",5", and Split drops the empty piece.
    data->WriteFile("wait_list", stored ? *stored + "," + number : number);
  }
  if (record == nullptr) {
    Warn("no record of the current mission " + number + "; only its report is queued");
    return;
  }
  // The analytics event goes out only when the record turns complete, so replaying a won mission
  // does not log it again.
  if (record->complete != 1) {
    record->complete = 1;
    Flurry().Level_Complete_First(level);
  }
  // nLevel only rises here: winning mission 3 again with nLevel at 7 leaves it at 7.
  if (nLevel < level) NLevel(level);
  record->save();
  // The last mission has no successor to unlock. Otherwise winning mission 12 sets `have` on
  // mission 13 and saves that record separately.
  if (level < kLastLevel) {
    if (LevelInfo* next = getLevel(level + 1)) {
      next->have = 1;
      next->save();
    }
  }
}

// Rewrites the whole key from memory, so it has to follow each change of chongzhi_list.
void MyEnvironment::StoreChongzhiList() { data->WriteFile("chongzhi_list", Join(chongzhi_list)); }

void MyEnvironment::StoreWaitList() { data->WriteFile("wait_list", Join(wait_list)); }

namespace {
// Passes no purchase along, so the pack has to be in chongzhi_list before this is called.
void SendQueueSoon() { online::SendPurchasesSoon(); }
}  // namespace

void MyEnvironment::buyCoin(int t) {
  Coin* pack = getCoin(t);
  if (pack == nullptr) {
    Warn("there is no coin pack " + std::to_string(t) + "; nothing queued");
    return;
  }
  // The order matters: queue, store, then send. Once stored, the purchase survives the end of the
  // process and waits until onResouceChange confirms it. Equal keys may stand in the list more
  // than once, as each is a purchase of its own.
  chongzhi_list.push_back(pack->key);
  StoreChongzhiList();
  SendQueueSoon();
}

void MyEnvironment::buyBuck(int t) {
  Buck* pack = getBuck(t);
  if (pack == nullptr) {
    Warn("there is no gold pack " + std::to_string(t) + "; nothing queued");
    return;
  }
  chongzhi_list.push_back(pack->key);
  StoreChongzhiList();
  SendQueueSoon();
}

void MyEnvironment::LimitedOfferBuy() {
  // This text has no content record behind it. It must stay equal to the one onResouceChange
  // searches for, or the entry would never leave the queue.
  chongzhi_list.emplace_back("LimitedOfferBuy");
  StoreChongzhiList();
  SendQueueSoon();
}

DailyReward* MyEnvironment::getAward(int num) { return getDailyReward(num); }

// Both sums go through the setters, so they are capped and stored. Clearing `daily` ends what
// onDaily opened, and the notification comes last, when the balances and the date are already
// written.
void MyEnvironment::getAward(DailyReward& a) {
  Cash_1(cash_1 + a.cash);
  Cash_2(cash_2 + a.buck);
  data->WriteFile("daily_day", daily_day);
  data->WriteFile("last_date_reward_time", engine::LocalClock::NowTicks());
  daily = false;
  onbuyCash_1(a.cash);
}

// --- Server events ---

void MyEnvironment::onDaily(std::int32_t day) {
  // daily_day is a plain field without a setter, so the key is written by hand. `daily` is not
  // stored: after a restart it is false until the event comes again.
  daily_day = day;
  data->WriteFile("daily_day", day);
  daily = true;
  daily_show = false;
}

// Until the first such event network_delay holds its initial -100.
void MyEnvironment::xintiao(std::int32_t Milliseconds) { network_delay = Milliseconds; }

void MyEnvironment::refreshCash(std::int32_t c1, std::int32_t c2, std::int32_t e) {
  // Remembers the balance from before the first refresh and must run before the setters overwrite
  // it. With cash_1 at 100, a refresh to 250 keeps 100 here; a further one to 300 leaves it alone,
  // because last_cash1 is no longer negative.
  if (last_cash1 < 0) last_cash1 = cash_1;
  if (last_cash2 < 0) last_cash2 = cash_2;
  Cash_1(c1);
  Cash_2(c2);
  // Comes last because Energy raises onResourcesChange, and its handlers should find both new
  // balances in place.
  Energy(e);
}

// The amounts are changes, not balances, and serve only the analytics and the advertising switch;
// the balances themselves come through refreshCash. The type also tells which queued purchase is
// confirmed.
void MyEnvironment::onResouceChange(std::int32_t coin, std::int32_t diamond, const std::string& type) {
  const bool recharge = type.find("Recharge") != std::string::npos;
  if (recharge) {
    // What is left without "Recharge" must equal the pack key that buyCoin or buyBuck queued. If
    // no entry matches, the list stays as it is.
    RemoveFirst(chongzhi_list, RemoveAll(type, "Recharge"));
    StoreChongzhiList();
  }
  if (type.find("LimitedOfferBuy") != std::string::npos) {
    // Here the whole type is compared, so the entry goes only when the type is exactly the queued
    // text.
    RemoveFirst(chongzhi_list, type);
    StoreChongzhiList();
  }
  // Any pack but the smallest of its kind switches advertising off.
  const bool big_pack = recharge && MyUtil::getNum(type) >= 2;
  if (coin > 0) {
    Flurry().Coins_Out(type, coin);
    if (recharge) {
      Flurry().Coins_Purchased(game_days, nLevel, "Recharge", std::to_string(coin));
      if (big_pack) ChangeAddFree();
    }
  }
  // Negated so that spending is logged as a positive amount: -30 is reported as 30. A change of 0
  // logs nothing.
  if (coin < 0) Flurry().Coins_Consume(game_days, nLevel, type, -coin);
  if (diamond > 0) {
    Flurry().Golds_Out(type, diamond);
    if (recharge) {
      Flurry().Golds_Purchased(game_days, nLevel, "Recharge", std::to_string(diamond));
      if (big_pack) ChangeAddFree();
    }
  }
  if (diamond < 0) Flurry().Golds_Consume(game_days, nLevel, type, -diamond);
}

void MyEnvironment::ChangeName(const std::string& s) { Name(s); }

void MyEnvironment::ChangeFlag(std::int32_t s) { Flag(s); }

// One reward can wait at a time: a new one overwrites the numbers that xianshiRankBonus would have
// read.
void MyEnvironment::onGetRankBonus(std::int32_t num, std::int32_t rank) {
  RankBonus(true);
  data->WriteFile("rankBonus_num", num);
  data->WriteFile("rankBonus_rank", rank);
}

void MyEnvironment::Pvp_Score(std::int32_t pvp) { PvpScore(pvp); }

void MyEnvironment::onLevelComplete(std::int32_t num) {
  const std::string number = std::to_string(num);
  // A confirmation for a mission that is not waiting is ignored without a write, so a repeated one
  // does no harm.
  if (!Contains(wait_list, number)) return;
  RemoveFirst(wait_list, number);
  StoreWaitList();
}

void MyEnvironment::ssgetDailyBonus_Ship() { GetDailyBonus_Ship(true); }

// --- Content lookups ---

ShipInfo* MyEnvironment::getShip(std::string_view s) const { return init->getShip(s); }

ShipInfo* MyEnvironment::getShip(int num) const {
  // The test comes before the cast because 0 would otherwise turn into a huge index. Number 1 is
  // ship_names[0].
  if (num < 1 || num > static_cast<int>(lobby::ShipTable::ship_names.size())) return nullptr;
  return getShip(lobby::ShipTable::ship_names[static_cast<std::size_t>(num - 1)]);
}

// With chosed_system at 0 the key is "upgrade_1".
Upgrade* MyEnvironment::getUpgrade() const { return init->getUpgrade("upgrade_" + std::to_string(chosed_system + 1)); }

LevelInfo* MyEnvironment::getLevel(int n) const { return init->getLevel("mission" + std::to_string(n)); }

TaskInfo* MyEnvironment::getTask(std::string_view key) const { return init->getTask(key); }

ShipAlone* MyEnvironment::getAloneShip(std::string_view key) const { return init->getAloneShip(key); }

Item* MyEnvironment::getItem(int t) const { return init->getItem("item_" + std::to_string(t)); }

RankReward* MyEnvironment::getRankReward(int num) const { return init->getRankReward("Rank_" + std::to_string(num)); }

// The zero is part of the fixed text, so day 7 gives "DailyRewardInfo_07" but 10 would give
// "DailyRewardInfo_010". The key fits one-digit days, which covers kDailyDays.
DailyReward* MyEnvironment::getDailyReward(int t) const {
  return init->getDailyReward("DailyRewardInfo_0" + std::to_string(t));
}

Tips* MyEnvironment::getTips(int num) const { return init->getTips("Tip_" + std::to_string(num)); }

Coin* MyEnvironment::getCoin(int num) const { return init->getCoin("coin" + std::to_string(num)); }

// Pack 2 is "buck02" here, while getCoin builds "coin2" without the zero.
Buck* MyEnvironment::getBuck(int num) const { return init->getBuck("buck0" + std::to_string(num)); }

// Returns a text instead of a record, so callers need no null check.
std::string MyEnvironment::getGuidance(int num) const {
  if (Guidance* line = init->getGuidance("Guidance_" + std::to_string(num))) return line->txt;
  Warn("there is no tutorial line " + std::to_string(num));
  return {};
}

}  // namespace Korvel::Constant
