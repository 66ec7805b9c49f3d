#pragma once
// The player-state hub: settings, balances, the selected ship and upgrade system, mission
// progress, guidance markers, the two queues of reports that must reach the server, the content
// table and the device id. One object per process, made by the first GetInstance; every
// persisted value is written through FileUtils at the moment it changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/init.h"
#include "content/progress.h"
#include "core/file_utils.h"

namespace Korvel::Constant {

// An ordered list of handlers. Raising calls every handler in subscription order, over the list
// as it was when raising began, so a handler may add or remove handlers meanwhile.
template <class... A>
class Delegate {
 public:
  using Handler = std::function<void(A...)>;
  // Names one subscription for remove; 0 is never given out.
  using Token = std::uint64_t;

  Token add(Handler handler) {
    if (!handler) return 0;
    handlers_.emplace_back(++last_, std::move(handler));
    return last_;
  }
  // Unknown tokens (and 0) are ignored.
  void remove(Token token) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
      if (it->first == token) {
        handlers_.erase(it);
        return;
      }
    }
  }
  void operator()(A... args) const {
    if (handlers_.empty()) return;
    auto snapshot = handlers_;
    for (auto& [token, handler] : snapshot) handler(args...);
  }
  std::size_t size() const { return handlers_.size(); }
  bool empty() const { return handlers_.empty(); }

 private:
  std::vector<std::pair<Token, Handler>> handlers_;
  Token last_ = 0;
};

class MyEnvironment {
 public:
  // Handler types of the notifications.
  using OnLevelChange = std::function<void(int scene)>;
  using OnShipChange = std::function<void(int num)>;
  using OnSystemChange = std::function<void(int num)>;
  using OnResourcesChange = std::function<void()>;
  using OnVoiceChange = std::function<void(bool voice)>;
  using OnBuyCash_1 = std::function<void(int num)>;
  using OnBuy = std::function<void()>;

  // Balances are held at this value at most.
  static constexpr std::int32_t kCashCap = Korvel::Info::kAmounts.max;
  static constexpr int kLastLevel = 40;
  // Range of the touch sensitivity the settings slider gives.
  static constexpr float kMinSensitivity = 0.1f;
  static constexpr float kMaxSensitivity = 3.0f;
  // Flags are indices into the 64 flag sprites; the daily-bonus day runs 1 to 7 (0: none yet).
  static constexpr std::int32_t kFlags = 64;
  static constexpr std::int32_t kDailyDays = 7;

  // The one object of the process, made (and its stored state read) on the first call.
  static MyEnvironment& GetInstance();
  // Drops the object and its bus handlers; the next GetInstance reads the store again.
  // Registered with engine::StaticReset.
  static void Reset();

  ~MyEnvironment();
  MyEnvironment(const MyEnvironment&) = delete;
  MyEnvironment& operator=(const MyEnvironment&) = delete;

  // --- Notifications ---
  Delegate<int> onLevelChange;
  Delegate<int> onshipchange;
  Delegate<int> onsystemchange;
  Delegate<> onResourcesChange;
  Delegate<bool> onVoiceChange;
  Delegate<int> onbuyCash_1;
  Delegate<> onBuy;  // never raised

  // --- Properties (a setter stores its key at once; see each for its rule) ---
  float Sensitivity() const { return sensitivity; }
  void Sensitivity(float value);  // if changed
  bool Voice() const { return voice; }
  void Voice(bool value);  // if changed; onVoiceChange
  bool Notifacation() const { return notifacation; }
  void Notifacation(bool value);  // always
  std::int32_t Cash_1() const { return cash_1; }
  void Cash_1(std::int32_t value);  // always; held at kCashCap
  std::int32_t Cash_2() const { return cash_2; }
  void Cash_2(std::int32_t value);  // always; held at kCashCap
  std::int32_t Energy() const { return energy; }
  void Energy(std::int32_t value);  // always; onResourcesChange
  // 1-based index into MainButton::ship_names (lobby/ship_names.h).
  std::int32_t Ship() const { return ship; }
  void Ship(std::int32_t value);  // if changed; onshipchange
  std::int32_t ChosedSystem() const { return chosed_system; }
  void ChosedSystem(std::int32_t value);  // not stored; onsystemchange on every call
  std::int32_t Level() const { return level; }
  void Level(std::int32_t value);  // if changed; onLevelChange; `scene` is left alone
  std::int32_t NLevel() const { return nLevel; }
  void NLevel(std::int32_t value);  // always
  const std::string& Name() const { return name; }
  void Name(std::string value);  // if changed; onResourcesChange
  std::int32_t Flag() const { return flag; }
  void Flag(std::int32_t value);  // if changed
  std::int32_t PvpScore() const { return pvp_score; }
  void PvpScore(std::int32_t value);  // if changed
  bool RankBonus() const { return rankBonus; }
  void RankBonus(bool value);  // if changed
  bool Limited_show() const { return limited_show; }
  void Limited_show(bool value);  // if changed
  bool GetDailyBonus_Ship() const { return getDailyBonus_Ship; }
  void GetDailyBonus_Ship(bool value);  // always
  bool FirstBattle() const { return first_battle; }
  void FirstBattle(bool value);  // always
  std::int32_t Booster_time() const { return booster_time; }
  void Booster_time(std::int32_t value);  // always
  const std::optional<std::string>& ID() const { return id; }
  void ID(std::string value);  // always, under "obj_id"
  std::int32_t Lv() const { return lv; }
  void Lv(std::int32_t value) { lv = value; }  // not stored
  std::int32_t Prop() const { return prop; }
  void Prop(std::int32_t value) { prop = value; }  // not stored

  bool AddFree() const { return add_free; }
  bool Freshman() const { return freshman; }
  const std::string& DeviceID() const { return deviceId; }
  bool High() const { return high; }
  const std::vector<std::int32_t>& Scene_lv();

  // --- One-way markers and small operations ---
  void NoviceguidanceFinish();
  void UpgradeFirst();
  void PvpYindao();
  void yindaojiesu();
  void Rate();
  // Switches advertising off for good.
  void ChangeAddFree();
  void VideoInit(bool t) { videoInit = t; }
  // Base call "VideoBonus"(VideoType) on the player entity; without one the request is lost.
  void getVideoBonus();
  bool getHigh();
  // Clears RankBonus and gives {amount, rank} of the waiting rank reward.
  std::array<std::int32_t, 2> xianshiRankBonus();
  void refreshRank(const engine::Value& response) { (void)response; }
  // The current mission was won for the first time: queue it for the server, mark and unlock.
  void LevelComplete();
  // Queue a store purchase for the server (coin pack t, gold pack t, the limited offer).
  void buyCoin(int t);
  void buyBuck(int t);
  void LimitedOfferBuy();
  // Credits a day's reward locally (the game leaves this to the server).
  Korvel::Info::DailyReward* getAward(int num);
  void getAward(Korvel::Info::DailyReward& a);

  // --- Server-event handlers (registered on the bus at creation) ---
  void onDaily(std::int32_t daily_day);
  void xintiao(std::int32_t Milliseconds);
  void refreshCash(std::int32_t cash_1, std::int32_t cash_2, std::int32_t energy);
  void onResouceChange(std::int32_t coin, std::int32_t diamond, const std::string& type);
  void ChangeName(const std::string& s);
  void ChangeFlag(std::int32_t s);
  void onGetRankBonus(std::int32_t num, std::int32_t rank);
  void Pvp_Score(std::int32_t pvp);
  void onLevelComplete(std::int32_t num);
  void ssgetDailyBonus_Ship();

  // --- Content lookups: nullptr for a missing key or a record of another type ---
  Korvel::Info::ShipInfo* getShip(std::string_view s) const;
  Korvel::Info::ShipInfo* getShip() const { return getShip(ship); }
  Korvel::Info::ShipInfo* getShip(int num) const;  // nullptr outside 1..16
  Korvel::Info::ShipInfo* getShopShip() const { return getShip(shop_ship); }
  Korvel::Info::Upgrade* getUpgrade() const;
  Korvel::Info::LevelInfo* getLevel(int level) const;
  Korvel::Info::LevelInfo* getLevel() const { return getLevel(level); }
  Korvel::Info::TaskInfo* getTask(std::string_view key) const;
  Korvel::Info::ShipAlone* getAloneShip(std::string_view key) const;
  Korvel::Info::Item* getItem(int t) const;
  Korvel::Info::RankReward* getRankReward(int num) const;
  Korvel::Info::DailyReward* getDailyReward(int t) const;
  Korvel::Info::Tips* getTips(int num) const;
  Korvel::Info::Coin* getCoin(int num) const;
  Korvel::Info::Buck* getBuck(int num) const;
  // The tutorial line of step num; the empty text (logged) when there is none.
  std::string getGuidance(int num) const;

  // --- Plain fields ---
  std::int32_t last_cash1 = -1;
  std::int32_t last_cash2 = -1;
  std::int32_t shop_ship = 1;
  std::int32_t chosed_system = 0;
  std::int32_t scene = 0;  // chapter 0..9 of the current mission, set at creation
  std::int32_t game_days = 0;
  std::int32_t daily_day = 0;
  bool daily = false;
  bool daily_show = false;
  std::int32_t hour_left = 0;
  bool upgrade = true;
  bool pvp_yindao = true;
  bool yindao = true;
  bool rate = false;
  bool other_week = false;

  // Run-time values, never stored.
  std::int32_t network_delay = -100;
  bool DisableConnect = false;
  std::int32_t VideoType = 0;
  bool videoInit = false;

  // Reports waiting for the server's confirmation, oldest first; stored comma-joined.
  std::vector<std::string> wait_list;      // won mission numbers
  std::vector<std::string> chongzhi_list;  // pack keys of store purchases

  FileUtils* data = nullptr;
  Korvel::Info::Init* init = nullptr;
  const Korvel::Info::Init::Table* info = nullptr;

  // Values no other part of the game reads.
  std::int32_t lv_num = 30;
  bool first_ads = true;
  std::int32_t VideoTime = 1;
  std::array<std::int32_t, 5> clothes{0, 1, 1, 1, 1};


 private:
  MyEnvironment();
  void LoadGameDays();
  void LoadDeviceId();
  void RegisterHandlers();
  void StoreChongzhiList();
  void StoreWaitList();

  float sensitivity = 1.55f;
  bool voice = true;
  bool notifacation = true;
  std::int32_t cash_1 = 100;
  std::int32_t cash_2 = 0;
  std::int32_t energy = 0;
  std::int32_t ship = 1;
  std::int32_t level = 1;
  std::int32_t nLevel = 1;
  bool limited_show = false;
  bool getDailyBonus_Ship = false;
  bool rankBonus = false;
  std::int32_t pvp_score = 1000;
  std::int32_t flag = 0;
  std::string name = "player";
  bool freshman = true;
  bool first_battle = true;
  bool add_free = false;
  bool high = false;
  std::string deviceId = "player";
  std::optional<std::string> id;
  std::int32_t lv = 1;
  std::int32_t prop = 0;
  std::int32_t booster_time = 0;
  std::vector<std::int32_t> scene_lv;

  static std::unique_ptr<MyEnvironment> instance_;
};

}  // namespace Korvel::Constant
